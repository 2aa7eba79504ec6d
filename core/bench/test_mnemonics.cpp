#include "test_mnemonics.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace kestrune::bench {

namespace {
constexpr const char* kSharesFile = KESTRUNE_TESTDATA_DIR "/fixtures/public-1/shares.txt";
}

TestMnemonics LoadTestMnemonics() {
  std::ifstream in(kSharesFile, std::ios::binary);
  const SecureString all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TestMnemonics out;
  std::size_t start = 0;
  for (SecureString& text : out.texts) {
    const std::size_t end = all.find('\n', start);
    if (end == SecureString::npos) {
      std::fprintf(stderr, "core_bench: %s must hold three lines\n", kSharesFile);
      std::exit(2);
    }
    text.assign(all, start, end - start);
    start = end + 1;
  }
  return out;
}

}  // namespace kestrune::bench
