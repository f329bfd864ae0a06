#pragma once

#include "net/ProtocolError.h"

namespace norvash {

// A read past the end of a packet's payload.
class EndOfDataError : public ProtocolError {
public:
    explicit EndOfDataError(const std::string& what)
        : ProtocolError(what)
    { }
};

} // namespace norvash
