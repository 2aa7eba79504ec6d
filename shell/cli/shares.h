// The three mnemonics of a shares file.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune::cli {

// Splits `text` on line feeds only into three mnemonics, kept exactly (no
// trimming; a carriage return stays part of its line). One final line feed
// may end the text. Returns the three texts, or the error line to show when
// the text does not hold exactly three lines.
std::variant<std::array<SecureString, 3>, std::string> SplitShares(std::string_view text);

}  // namespace kestrune::cli
