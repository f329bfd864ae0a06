/*
 * Formats the address from its top byte down, each byte in decimal without padding; ToString
 * appends the port to that text.
 */
#include "net/Endpoint.h"

namespace norvash {

std::string Endpoint::AddressText() const
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "."
        + std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::string Endpoint::ToString() const
{
    return AddressText() + ":" + std::to_string(port);
}

} // namespace norvash
