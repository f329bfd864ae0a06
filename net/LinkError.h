#pragma once

#include <stdexcept>
#include <string>

namespace norvash {

// A failure of the link itself: a host that does not resolve, a port out of range, a socket
// call that fails.
class LinkError : public std::runtime_error {
public:
    explicit LinkError(const std::string& what)
        : std::runtime_error(what)
    { }
};

} // namespace norvash
