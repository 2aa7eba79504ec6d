// Strict UTF-8 decoding (overlongs, surrogates and values above U+10FFFF are
// ill-formed) and the Unicode White_Space property.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrune {

// Decodes the code point starting at s[i]. Returns its length in bytes
// (1-4) and stores it in *cp, or returns 0 when s[i] does not start a
// well-formed sequence.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, char32_t* cp);

// True for the characters with the Unicode White_Space property.
bool IsUnicodeWhiteSpace(char32_t cp);

}  // namespace kestrune
