#include "bridge/utf8.h"

#include <cstddef>
#include <cstdint>

#include "common/utf8.h"

namespace kestrune::shell {
namespace {

struct Decoded {
  std::size_t length;  // bytes consumed: the sequence, or the ill-formed maximal subpart
  bool valid;
  char32_t cp;
};

// Decodes at s[i] following the well-formed byte sequences table of the
// Unicode standard; on failure `length` is the maximal subpart (at least 1).
Decoded DecodeAt(std::string_view s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = at(i);
  if (b0 < 0x80) return {1, true, b0};
  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {1, false, 0};
  }
  std::size_t k = 1;
  for (; k < need; ++k) {
    if (i + k >= s.size()) return {k, false, 0};
    const std::uint8_t b = at(i + k);
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return {k, false, 0};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {need, true, cp};
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = DecodeAt(bytes, i);
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

SecureString Utf8Lossy(std::string_view bytes) {
  SecureString out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Decoded d = DecodeAt(bytes, i);
    if (d.valid) {
      out.append(bytes.substr(i, d.length));
    } else {
      out.append("\xEF\xBF\xBD");
    }
    i += d.length;
  }
  return out;
}

bool IsBlank(std::string_view text) {
  // Any character that is not white space (or any ill-formed byte) makes the
  // text non-blank, so one forward scan is enough.
  for (std::size_t i = 0; i < text.size();) {
    const Decoded d = DecodeAt(text, i);
    if (!d.valid || !IsUnicodeWhiteSpace(d.cp)) return false;
    i += d.length;
  }
  return true;
}

}  // namespace kestrune::shell
