// The three mnemonic lines of a shares file (the terminal tool's --shares
// file, the test fixtures' shares.txt).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune {

// Splits text on line feeds only into three mnemonics, kept exactly (no
// trimming; a carriage return stays part of its line). One final line feed
// may end the text. Returns the three texts, or the number of lines text
// holds when that is not three.
std::variant<std::array<SecureString, 3>, std::size_t> SplitShareLines(std::string_view text);

}  // namespace kestrune
