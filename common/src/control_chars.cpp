/*
 * Makes control characters visible as \x escapes and passes other text through, line feeds and
 * tabs included. VisibleControls steps through the text by DecodeUtf8 units.
 */
#include "common/control_chars.h"

#include <cstdint>

#include "common/hex.h"
#include "common/utf8.h"

namespace kestrune {
namespace {

void AppendEscaped(std::string& out, std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    out += "\\x";
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0xF];
  }
}

bool IsShownControl(char32_t cp) {
  return (cp < 0x20 && cp != '\n' && cp != '\t') || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::string VisibleControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Unit unit = DecodeUtf8(text, i, Utf8Errors::kEachByte);
    const std::string_view bytes = text.substr(i, unit.length);
    const auto lead = static_cast<std::uint8_t>(bytes[0]);
    // A stray byte from 0x80 to 0x9F is escaped as well, as it is a control in 8-bit character
    // sets; other ill-formed bytes pass unchanged.
    if (unit.valid ? IsShownControl(unit.cp) : (lead >= 0x80 && lead <= 0x9F)) {
      AppendEscaped(out, bytes);
    } else {
      out += bytes;
    }
    i += unit.length;
  }
  return out;
}

}  // namespace kestrune
