#include "engine/services/LinkOpener.h"

#include "engine/core/Log.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/DevicePlatform.h"
#include "engine/services/ServiceWorker.h"

#include <atomic>
#include <cctype>

namespace norvash {

namespace {
// One link is opened at a time: a server sending links without end must not start a browser
// process for each of them.
std::atomic<bool> opening { false };
} // namespace

bool LinkOpener::IsWebUrl(std::string_view url)
{
    size_t colon = url.find("://");
    if (colon == std::string_view::npos)
        return false;
    std::string scheme;
    for (char c : url.substr(0, colon))
        scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return (scheme == "http" || scheme == "https") && url.size() > colon + 3;
}

bool LinkOpener::Open(const std::string& url)
{
    if (!IsWebUrl(url)) {
        Log::Error("Link refused " + url);
        return false;
    }
    Log::Info("Open link " + url);
    DevicePlatform* platform = DeviceInfo::Platform();
    if (!platform)
        return false;
    if (opening.exchange(true)) {
        Log::Error("Link dropped, another is being opened " + url);
        return false;
    }
    // Starting the browser may take a while (it runs a program and may wait for it); the
    // frame thread does not wait for it, and its outcome is only logged.
    ServiceWorker::Instance().Post([platform, url] {
        std::vector<ServiceWorker::Line> lines;
        if (!platform->OpenUrl(url))
            lines.push_back({ LogLevel::Error, "Link not opened " + url });
        opening = false;
        return lines;
    });
    return true;
}

} // namespace norvash
