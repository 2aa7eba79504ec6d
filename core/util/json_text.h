// JSON string escaping as the envelope writes it.
#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// Appends s as a quoted JSON string: " and \ escaped; \b \f \n \r \t;
// other bytes below 0x20 as \u00XX; < > & as \u003c \u003e \u0026;
// U+2028 and U+2029 as \u2028 \u2029; each byte that is not part of valid
// UTF-8 as \ufffd. Everything else is copied as UTF-8.
void AppendJsonString(std::string& out, std::string_view s);

}  // namespace kestrune
