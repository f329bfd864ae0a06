#pragma once

#include <string>
#include <string_view>

namespace norvash {

// Opens links in the system browser. Only http and https URLs are opened: links come from the
// game server, which must not be able to start whatever program handles another scheme
// (file:, a custom handler, a shell URL). Others are logged and ignored.
class LinkOpener {
public:
    // True when the URL was handed to the browser.
    static bool Open(const std::string& url);
    // Whether the URL's scheme is http or https (in any letter case), followed by "://".
    static bool IsWebUrl(std::string_view url);
};

} // namespace norvash
