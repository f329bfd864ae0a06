#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace norvash {

// The one line that tells a user, or a script that runs the client, why a run on a server
// ended in failure. It names the server and the reason in plain words: the link could not be
// made (refused, not resolved, timed out) or was lost (closed by the server, a protocol error).
class LinkFailure {
public:
    // From what the link reported (TCP::lossReason, or a LinkError's text at start-up), for
    // the server host:port: "cannot connect to localhost:20202: refused", "lost the link to
    // localhost:20202: closed by the server".
    static std::string Describe(std::string_view host, uint16_t port, std::string_view reason);
};

} // namespace norvash
