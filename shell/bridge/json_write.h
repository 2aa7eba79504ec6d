// Writing JSON answers for the page into wiped buffers.
#pragma once

#include <string_view>

#include "common/secure.h"

namespace kestrune::shell {

// Appends `text` (well-formed UTF-8) to `out` as a JSON string literal:
// quotation mark, reverse solidus and control characters escaped, everything
// else written as is.
void AppendJsonString(std::string_view text, SecureString& out);

// Returns `text` as a JSON string literal.
SecureString JsonString(std::string_view text);

}  // namespace kestrune::shell
