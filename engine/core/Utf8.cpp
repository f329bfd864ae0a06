/*
 * Splits byte strings into UTF-8 sequences, and checks, repairs, counts, steps through and
 * shortens text by them. Decode alone judges what a sequence is and how many bytes it takes; the
 * other functions advance by its length, which is never 0 inside the text, so their loops end.
 * Positions are byte offsets, and nothing is kept between calls.
 */
#include "engine/core/Utf8.h"

namespace norvash::Utf8 {

namespace {

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

Decoded Decode(std::string_view text, size_t at)
{
    if (at >= text.size())
        return {};
    auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return { lead, 1, true };
    size_t length = 0;
    char32_t codePoint = 0;
    char32_t smallest = 0;
    if ((lead & 0xE0) == 0xC0)
        length = 2, codePoint = lead & 0x1F, smallest = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        length = 3, codePoint = lead & 0x0F, smallest = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        length = 4, codePoint = lead & 0x07, smallest = 0x10000;
    else
        return { kReplacement, 1, false };
    size_t k = 1;
    // Each continuation byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    for (; k < length && at + k < text.size() && IsContinuation(byte(at + k)); ++k)
        codePoint = (codePoint << 6) | (byte(at + k) & 0x3F);
    // The byte that broke the sequence is not counted, so it is decoded next on its own: E2 82 41
    // gives one replacement of length 2, then the letter A.
    if (k < length)
        return { kReplacement, k, false };
    if (codePoint < smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return { kReplacement, length, false };
    return { codePoint, length, true };
}

bool IsValid(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        Decoded d = Decode(text, i);
        if (!d.valid)
            return false;
        i += d.length;
    }
    return true;
}

void AppendValid(std::string& out, std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        // Runs of well-formed text are copied whole.
        size_t start = i;
        Decoded d;
        // When a malformed sequence ends the run, d still describes it, and its length is what is
        // skipped below.
        while (i < text.size() && (d = Decode(text, i)).valid)
            i += d.length;
        out.append(text.substr(start, i - start));
        if (i < text.size()) {
            out += "\xEF\xBF\xBD";
            i += d.length;
        }
    }
}

std::string MakeValid(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendValid(out, text);
    return out;
}

size_t Count(std::string_view text)
{
    size_t n = 0;
    for (size_t i = 0; i < text.size(); i += Decode(text, i).length)
        ++n;
    return n;
}

size_t Next(std::string_view text, size_t at)
{
    if (at >= text.size())
        return text.size();
    return at + Decode(text, at).length;
}

size_t Previous(std::string_view text, size_t at)
{
    if (at == 0)
        return 0;
    if (at > text.size())
        at = text.size();
    // Back over the continuation bytes a character can hold; when the sequence found there does
    // not end at at, the byte before at is a malformed sequence of its own.
    size_t start = at - 1;
    while (start > 0 && at - start < 4 && IsContinuation(static_cast<unsigned char>(text[start])))
        --start;
    // With E2 82 AC 80 and at 4, the search stops at 0, but the sequence there ends at 3, so the
    // stray last byte is the character and 3 is returned.
    return start + Decode(text, start).length == at ? start : at - 1;
}

size_t CutLength(std::string_view text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text.size();
    // Walks from the front so that the cut agrees with Decode's boundaries: 61 C3 A9 held to 2
    // bytes gives 1.
    size_t end = 0;
    while (end < text.size()) {
        size_t next = end + Decode(text, end).length;
        if (next > maxBytes)
            break;
        end = next;
    }
    return end;
}

} // namespace norvash::Utf8
