/*
 * Loads the three mnemonics that the wallets are generated from, either from the fixed fixture or
 * from a file the caller names; a failed load ends the process with status 2.
 */
#include "test_mnemonics.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "common/share_lines.h"
#include "common/testing/testdata.h"

namespace kestrune::bench {

TestMnemonics LoadTestMnemonics() {
  try {
    return {testing::ReadTestShares("fixtures/public-1/shares.txt")};
  } catch (const std::exception& e) {
    // The message names the file, never its content.
    std::fprintf(stderr, "core_bench: %s\n", e.what());
    std::exit(2);
  }
}

TestMnemonics LoadMnemonicsFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  SecureString text;
  if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  auto split = SplitShareLines(text);
  // Reading through istreambuf_iterator leaves the stream's own state alone, so !in here still
  // means that the open failed.
  if (!in || std::holds_alternative<std::size_t>(split)) {
    std::fprintf(stderr, "cannot read three mnemonic lines from %s\n", path);
    std::exit(2);
  }
  return {std::get<std::array<SecureString, 3>>(std::move(split))};
}

}  // namespace kestrune::bench
