// UTF-8 checks and conversions used where bytes from outside (the core, files,
// paths) become text.
#pragma once

#include <string_view>

#include "common/secure.h"

namespace kestrune::shell {

// Returns true when `bytes` is well-formed UTF-8 (no overlongs, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Returns `bytes` as UTF-8 text with each ill-formed sequence (a maximal
// subpart, as the Unicode standard recommends) replaced by U+FFFD.
SecureString Utf8Lossy(std::string_view bytes);

// Returns true when `text` (UTF-8) is empty after removing leading and trailing
// characters with the Unicode White_Space property. Ill-formed bytes count as
// non-space.
bool IsBlank(std::string_view text);

}  // namespace kestrune::shell
