#pragma once

#include "net/ProtocolError.h"
#include "net/ValueMap.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace norvash {

// An error in a GUI message: a value of the wrong kind for its key, or a key that the addressed
// node cannot take. It ends the handling of the message, and the link that delivered it is
// treated as lost.
class GuiError : public ProtocolError {
public:
    explicit GuiError(const std::string& what)
        : ProtocolError(what)
    { }

    // The value of key as exactly the kind it needs; anything else is an error.
    static float NeedFloat(std::string_view key, const Value& value);
    static int32_t NeedInt(std::string_view key, const Value& value);
    // A value that must be present (any kind).
    static const Value& NeedValue(std::string_view key, const Value& value);
    // A string, or an absent value (empty).
    static std::string NeedStringOrNone(std::string_view key, const Value& value);
};

} // namespace norvash
