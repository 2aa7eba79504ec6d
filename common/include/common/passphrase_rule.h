// The rule an encryption passphrase must meet, the same in the window and in
// the terminal tool.
#pragma once

#include <cstddef>
#include <string_view>

namespace kestrune {

// The fewest characters (Unicode code points) of a passphrase to encrypt with.
inline constexpr std::size_t kMinPassphraseChars = 12;

inline constexpr const char* kPassphraseTooShort = "加密口令至少需要 12 个字符";
inline constexpr const char* kPassphraseMismatch = "两次输入的加密口令不一致";

// The number of code points in the UTF-8 text `text`: its bytes that do not
// continue a sequence. A stray byte counts as one.
inline std::size_t CodePointCount(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Whether `passphrase` is long enough to encrypt with.
inline bool PassphraseLongEnough(std::string_view passphrase) {
  return CodePointCount(passphrase) >= kMinPassphraseChars;
}

}  // namespace kestrune
