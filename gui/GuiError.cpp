/*
 * Checks values from GUI messages against the kind their key needs: a reader hands back the
 * matching value, and a mismatch leaves through Wrong as a GuiError that names the key, the kind
 * wanted and the kind received.
 */
#include "gui/GuiError.h"

namespace norvash {

namespace {

[[noreturn]] void Wrong(std::string_view key, const char* wanted, const Value& value)
{
    // An absent value for the key "value" in NeedInt reads: GUI key value needs an integer, not an
    // absent value.
    throw GuiError("GUI key " + std::string(key) + " needs " + wanted + ", not "
        + (value.IsNull() ? std::string("an absent value") : Value::KindName(value.Kind())));
}

} // namespace

float GuiError::NeedFloat(std::string_view key, const Value& value)
{
    if (const float* f = value.TryAs<float>())
        return *f;
    Wrong(key, "a float", value);
}

int32_t GuiError::NeedInt(std::string_view key, const Value& value)
{
    if (const int32_t* i = value.TryAs<int32_t>())
        return *i;
    Wrong(key, "an integer", value);
}

const Value& GuiError::NeedValue(std::string_view key, const Value& value)
{
    if (value.IsNull())
        Wrong(key, "a value", value);
    // This is the caller's own object, so the reference lasts no longer than the argument passed
    // in.
    return value;
}

std::string GuiError::NeedStringOrNone(std::string_view key, const Value& value)
{
    if (value.IsNull())
        return {};
    if (const SmallString* s = value.TryAs<std::string>())
        return *s;
    Wrong(key, "a string or no value", value);
}

} // namespace norvash
