#include "test_mnemonics.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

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

}  // namespace kestrune::bench
