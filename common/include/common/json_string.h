// Writing a text as a JSON string literal.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/hex.h"
#include "common/utf8.h"

namespace kestrune {

// Which characters a JSON string literal escapes beyond what JSON requires.
enum class JsonEscapes {
  // Only what JSON requires: " and \, and the bytes below 0x20. Every other
  // byte is copied as it is (the text is expected to be UTF-8 already).
  kRequired,
  // Also < > & and U+2028 U+2029, so the literal is safe inside a script or
  // page; each byte that is not part of well-formed UTF-8 becomes \ufffd.
  kScriptSafe,
};

// Appends s to out as a quoted JSON string literal: " and \ escaped, \b \f \n
// \r \t, other bytes below 0x20 as \u00XX, plus what escapes adds (< > & as
// \u003c \u003e \u0026, U+2028 U+2029 as \u2028 \u2029). out is any sink
// with push_back(char) and += / append of a std::string_view (a std::string,
// a SecureString, a byte counter).
template <class Sink>
void AppendJsonString(Sink& out, std::string_view s, JsonEscapes escapes) {
  const bool script_safe = escapes == JsonEscapes::kScriptSafe;
  // Room for the usual text without escapes, in one block. (The envelope,
  // which escapes for scripts, sizes its whole buffer up front instead.)
  if constexpr (requires { out.reserve(out.size()); }) {
    if (!script_safe) out.reserve(out.size() + s.size() + 2);
  }
  out.push_back('"');
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b >= 0x80 && script_safe) {
      const Utf8Unit u = DecodeUtf8(s, i, Utf8Errors::kEachByte);
      if (!u.valid) {
        out += "\\ufffd";
      } else if (u.cp == 0x2028 || u.cp == 0x2029) {
        out += u.cp == 0x2028 ? "\\u2028" : "\\u2029";
      } else {
        out.append(s.substr(i, u.length));
      }
      i += u.length;
      continue;
    }
    ++i;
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
      default:
        if (b < 0x20 || (script_safe && (b == '<' || b == '>' || b == '&'))) {
          out += "\\u00";
          out.push_back(kHexDigits[b >> 4]);
          out.push_back(kHexDigits[b & 0xF]);
        } else {
          out.push_back(static_cast<char>(b));
        }
    }
  }
  out.push_back('"');
}

}  // namespace kestrune
