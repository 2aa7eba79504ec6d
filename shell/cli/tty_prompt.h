// Reading a mnemonic from the terminal without showing it.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune::cli {

// Writes `prompt` to standard error, then reads one line from standard input,
// which must be a terminal, with echo off. Echo comes back on return, and
// before Ctrl-C, Ctrl-\, SIGTERM or SIGHUP end the process. Ctrl-Z brings
// echo back and stops the process; when it is continued (fg), echo goes off
// again, the prompt is shown again and the line starts over. Returns the line
// without its line feed, or the error line to show (no terminal, or the input
// ended before a line).
std::variant<SecureString, std::string> ReadHiddenLine(std::string_view prompt);

}  // namespace kestrune::cli
