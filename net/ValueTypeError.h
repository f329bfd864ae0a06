#pragma once

#include "net/ProtocolError.h"

namespace norvash {

// A value read as a kind it does not hold: an integer where a float is expected is an error,
// and so is a float where an integer is expected.
class ValueTypeError : public ProtocolError {
public:
    explicit ValueTypeError(const std::string& what)
        : ProtocolError(what)
    { }
};

} // namespace norvash
