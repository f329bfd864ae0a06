#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace norvash {

// UTF-8 as the client reads it, in one place for the packet reader, the UI's text and input
// fields and the demo server.
//
// A sequence is the lead byte and the continuation bytes (10xxxxxx) that follow it, up to the
// length the lead byte announces. A sequence is malformed when its lead byte can begin none
// (a stray continuation byte, 0xF8 and above), when it is cut short (the continuation bytes
// end before the announced length), or when the code point it spells is not a Unicode scalar
// value or is spelled longer than needed (a surrogate, above U+10FFFF, an overlong form). Each
// malformed sequence counts as one character, U+FFFD, however many bytes it holds, so that a
// string cut inside a character shows one replacement rather than several.
namespace Utf8 {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
    // The code point, or kReplacement for a malformed sequence.
    char32_t codePoint = kReplacement;
    // The bytes the sequence takes: at least 1 whenever at lies inside the text.
    size_t length = 0;
    bool valid = false;
};

// The sequence that begins at byte at of text; length 0 when at is at or past the end.
Decoded Decode(std::string_view text, size_t at);

// Whether text holds no malformed sequence.
bool IsValid(std::string_view text);
// Appends text to out with each malformed sequence replaced by U+FFFD.
void AppendValid(std::string& out, std::string_view text);
std::string MakeValid(std::string_view text);

// The characters of text (each malformed sequence counting as one).
size_t Count(std::string_view text);
// The start of the character after the one at byte at (text's size at the end).
size_t Next(std::string_view text, size_t at);
// The start of the character before byte at, which is a character boundary (0 at the start).
size_t Previous(std::string_view text, size_t at);
// The longest prefix of text of at most maxBytes bytes that ends between two characters.
size_t CutLength(std::string_view text, size_t maxBytes);

} // namespace Utf8

} // namespace norvash
