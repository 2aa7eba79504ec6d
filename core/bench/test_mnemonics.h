// The three mnemonics of the first public fixture wallet: fixed, valid test
// data from which the benchmark's wallets are made.
#pragma once

#include <array>
#include <string_view>

#include "common/secure.h"

namespace kestrune::bench {

struct TestMnemonics {
  std::array<SecureString, 3> texts;
  // Returns the three texts as views, in party order.
  std::array<std::string_view, 3> views() const { return {texts[0], texts[1], texts[2]}; }
};

// Returns the three mnemonics read from the repository's fixture shares
// file (one per line, untrimmed). Stops the process with a message naming
// the file, never its content, when the file is missing or malformed.
TestMnemonics LoadTestMnemonics();

// Returns the three mnemonics of the shares file at path (one per line,
// split as the terminal tool's --shares file is). Stops the process with a
// message naming the file, never its content, when it cannot be read or
// does not hold three lines.
TestMnemonics LoadMnemonicsFile(const char* path);

}  // namespace kestrune::bench
