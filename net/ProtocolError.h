#pragma once

#include <stdexcept>
#include <string>

namespace norvash {

// An error in the content of a packet: raised while a received message is read or while a
// packet is built. It ends the handling of the message; the link that called the handler
// reports the link as lost.
class ProtocolError : public std::runtime_error {
public:
    explicit ProtocolError(const std::string& what)
        : std::runtime_error(what)
    { }
};

} // namespace norvash
