/*
 * Builds JSON string literals directly at the end of a wiping string, with no plain buffer in
 * between.
 */
#include "bridge/json_write.h"

namespace kestrune::shell {

void AppendJsonString(std::string_view text, SecureString& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Room for the text and its two quotation marks; each escape adds bytes beyond this, so the
  // buffer may still grow.
  out.reserve(out.size() + text.size() + 2);
  out.push_back('"');
  for (const char c : text) {
    // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters below.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out.append("\\\"");
        break;
      case '\\':
        out.append("\\\\");
        break;
      case '\b':
        out.append("\\b");
        break;
      case '\f':
        out.append("\\f");
        break;
      case '\n':
        out.append("\\n");
        break;
      case '\r':
        out.append("\\r");
        break;
      case '\t':
        out.append("\\t");
        break;
      default:
        if (u < 0x20) {
          out.append("\\u00");
          out.push_back(kHex[u >> 4]);
          out.push_back(kHex[u & 0xF]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
}

SecureString JsonString(std::string_view text) {
  SecureString out;
  AppendJsonString(text, out);
  return out;
}

}  // namespace kestrune::shell
