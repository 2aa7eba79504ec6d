// JSON string escaping as the envelope writes it.
#pragma once

#include <string>
#include <string_view>

#include "common/utf8.h"

namespace kestrune {

// Appends to out (any std::basic_string of char) s as a quoted JSON string: " and \ escaped; \b \f
// \n \r \t; other bytes below 0x20 as \u00XX; < > & as \u003c \u003e \u0026; U+2028 and U+2029 as
// \u2028 \u2029; each byte that is not part of valid UTF-8 as \ufffd. Everything else is copied as
// UTF-8.
template <class Str>
void AppendJsonString(Str& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '<':
          out += "\\u003c";
          break;
        case '>':
          out += "\\u003e";
          break;
        case '&':
          out += "\\u0026";
          break;
        default:
          if (b < 0x20) {
            out += "\\u00";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 0xF]);
          } else {
            out.push_back(static_cast<char>(b));
          }
      }
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t len = DecodeUtf8(s, i, &cp);
    if (len == 0) {
      out += "\\ufffd";
      ++i;
    } else if (cp == 0x2028) {
      out += "\\u2028";
      i += len;
    } else if (cp == 0x2029) {
      out += "\\u2029";
      i += len;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  out.push_back('"');
}

}  // namespace kestrune
