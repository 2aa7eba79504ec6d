// The three mnemonics of a shares file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune::cli {

// Returns the three mnemonics of `text` as SplitShareLines (common/share_lines.h)
// splits them, or
// the error line to show when the text does not hold exactly three lines.
std::variant<std::array<SecureString, 3>, std::string> SplitShares(std::string_view text);

}  // namespace kestrune::cli
