#include "engine/services/LinkOpener.h"

#include "engine/core/Log.h"
#include "engine/services/DeviceInfo.h"
#include "engine/services/DevicePlatform.h"
#include "engine/services/ServiceWorker.h"

#include <cctype>

namespace norvash {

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
    // Starting the browser may take a while (it runs a program and may wait for it); the
    // frame thread does not wait for it, and its outcome is only logged.
    ServiceWorker::Instance().Post([platform, url] {
        std::vector<ServiceWorker::Line> lines;
        if (!platform->OpenUrl(url))
            lines.push_back({ LogLevel::Error, "Link not opened " + url });
        return lines;
    });
    return true;
}

} // namespace norvash
