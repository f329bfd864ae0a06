#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace norvash {

// A remote IPv4 endpoint: address and port. The address is held in host order, so that
// 127.0.0.1 is 0x7F000001.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;

    // "a.b.c.d"
    std::string AddressText() const;
    // "a.b.c.d:port"
    std::string ToString() const;

    friend auto operator<=>(const Endpoint&, const Endpoint&) = default;
};

} // namespace norvash
