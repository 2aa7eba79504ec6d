#include "common/utf8.h"

#include <cstdint>

namespace kestrune {

Utf8Unit DecodeUtf8(std::string_view s, std::size_t i, Utf8Errors errors) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i);
  if (b0 < 0x80) return {1, true, b0};
  // Lead byte: length and the allowed range of the second byte (Unicode
  // Table 3-7), which rules out overlongs, surrogates and values > U+10FFFF.
  std::size_t len;
  std::uint8_t lo = 0x80, hi = 0xBF;
  char32_t c;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {1, false, 0};
  }
  // k bytes of a well-formed prefix were read when the sequence broke off.
  const auto error = [errors](std::size_t k) {
    return Utf8Unit{errors == Utf8Errors::kMaximalSubpart ? k : 1, false, 0};
  };
  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= s.size()) return error(k);
    const std::uint8_t b = byte(i + k);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return error(k);
    c = (c << 6) | (b & 0x3F);
  }
  return {len, true, c};
}

bool IsUnicodeWhiteSpace(char32_t cp) {
  switch (cp) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Unit u = DecodeUtf8(bytes, i, Utf8Errors::kMaximalSubpart);
    if (!u.valid) return false;
    i += u.length;
  }
  return true;
}

SecureString Utf8Lossy(std::string_view bytes) {
  SecureString out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Unit u = DecodeUtf8(bytes, i, Utf8Errors::kMaximalSubpart);
    if (u.valid) {
      out.append(bytes.substr(i, u.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += u.length;
  }
  return out;
}

bool IsBlank(std::string_view text) {
  // Any character that is not white space (or any ill-formed byte) makes the
  // text non-blank, so one forward scan is enough.
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Unit u = DecodeUtf8(text, i, Utf8Errors::kMaximalSubpart);
    if (!u.valid || !IsUnicodeWhiteSpace(u.cp)) return false;
    i += u.length;
  }
  return true;
}

}  // namespace kestrune
