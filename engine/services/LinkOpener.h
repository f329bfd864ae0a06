#pragma once

#include <string>
#include <string_view>

namespace norvash {

// Opens links in the system browser. Only http and https URLs are opened: links come from the
// game server, which must not be able to start whatever program handles another scheme
// (file:, a custom handler, a shell URL). Others are logged and ignored.
class LinkOpener {
public:
    // True when the URL was accepted and handed on to the browser. The browser is started on
    // the service worker, off the frame thread; a failure there is only logged ("Link not
    // opened"). One link is opened at a time: a link that comes while another is being opened
    // is logged ("Link dropped") and not opened. The platform must outlive the call.
    static bool Open(const std::string& url);
    // Whether the URL's scheme is http or https (in any letter case), followed by "://".
    static bool IsWebUrl(std::string_view url);
};

} // namespace norvash
