// Strict UTF-8 decoding (overlongs, surrogates and values above U+10FFFF are
// ill-formed), the Unicode White_Space property, and the checks and lossy
// conversion used where bytes from outside (files, paths, the core) become
// text.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/secure.h"

namespace kestrune {

// How a decoder counts the bytes of an ill-formed sequence.
enum class Utf8Errors {
  // Each byte that is not part of a well-formed sequence is one error.
  kEachByte,
  // The maximal subpart of an ill-formed sequence (the longest prefix of a
  // well-formed one) is one error, as the Unicode standard recommends.
  kMaximalSubpart,
};

// One decoded unit: a code point, or one error as the policy counts it.
struct Utf8Unit {
  std::size_t length;  // bytes consumed: 1-4, at least 1 for an error
  bool valid;          // false for an error
  char32_t cp;         // the code point; 0 for an error
};

// Decodes the unit starting at s[i]; i must be below s.size().
Utf8Unit DecodeUtf8(std::string_view s, std::size_t i, Utf8Errors errors);

// True for the characters with the Unicode White_Space property.
bool IsUnicodeWhiteSpace(char32_t cp);

// Returns true when bytes is well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Returns bytes as UTF-8 text with each ill-formed maximal subpart replaced
// by U+FFFD.
SecureString Utf8Lossy(std::string_view bytes);

// Returns true when text (UTF-8) is empty after removing leading and trailing
// characters with the Unicode White_Space property. Ill-formed bytes count as
// non-space.
bool IsBlank(std::string_view text);

}  // namespace kestrune
