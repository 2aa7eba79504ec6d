// Reading a mnemonic from the terminal without showing it.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune::cli {

// Writes `prompt` to standard error, then reads one line from standard input,
// which must be a terminal, with echo off (echo comes back on return, and on
// an interrupting signal). Returns the line without its line feed, or the
// error line to show (no terminal, or the input ended before a line).
std::variant<SecureString, std::string> ReadHiddenLine(std::string_view prompt);

}  // namespace kestrune::cli
