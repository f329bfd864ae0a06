/*
 * Keeps a whole number as the text of an input field, with bounds set by messages. Change reads
 * that text, steps it, writes it back and reports it; no separate copy of the number is kept.
 */
#include "gui/Number.h"

#include "engine/scene/SceneObject.h"
#include "engine/ui/InputField.h"
#include "gui/GuiError.h"

#include <algorithm>
#include <charconv>

namespace norvash {

int32_t Number::ParseInt(const std::string& text)
{
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // std::from_chars accepts a minus sign but no plus, so a plus is skipped by hand.
    if (begin != end && *begin == '+')
        ++begin;
    int32_t n = 0;
    auto [at, ec] = std::from_chars(begin, end, n);
    // Trailing characters as in "12a" and values beyond 32 bits both give 0.
    if (begin == end || ec != std::errc() || at != end)
        return 0;
    return n;
}

void Number::Set(const std::vector<std::string>& keys, int offset, int index, const Value& value)
{
    if (const std::string* key = KeyAt(keys, offset); key && (*key == "min" || *key == "max")) {
        // A new bound leaves the shown text alone and takes effect at the next step.
        int32_t bound = ParseInt(GuiError::NeedValue(*key, value).ToString());
        (*key == "min" ? min : max) = bound;
        return;
    }
    GUINode::Set(keys, offset, index, value);
}

void Number::OnChange()
{
    if (InputField* field = Find<InputField>(valueNode))
        Report("text", Value(field->Text()));
}

void Number::Change(int32_t delta)
{
    InputField* field = Find<InputField>(valueNode);
    if (!field)
        return;
    // Wide arithmetic: a step past the 32-bit range lands on the nearer bound, never wraps
    // around to the other end.
    int64_t m = static_cast<int64_t>(ParseInt(field->Text())) + delta;
    // With the default bounds, "990" stepped by 20 gives 1010 and ends at 1000. Because max is
    // applied last, it wins if min is larger.
    m = std::max<int64_t>(m, min);
    m = std::min<int64_t>(m, max);
    field->SetText(std::to_string(m));
    // Comes after SetText because OnChange reads the number back from the field.
    OnChange();
}

} // namespace norvash
