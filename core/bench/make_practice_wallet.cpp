// kestrune_make_practice_wallet: writes the practice kit's wallet data file
// (MakeWalletOverEveryTag) for the three mnemonics of a shares file to
// standard output. The mnemonics are the kit's public ones; the wallet holds
// addresses only.
//
// Usage: kestrune_make_practice_wallet SHARES_FILE RECORDS_PER_TAG
#include <cstdio>
#include <cstdlib>
#include <string>

#include "init.h"
#include "test_mnemonics.h"
#include "wallet_gen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kestrune_make_practice_wallet SHARES_FILE RECORDS_PER_TAG\n", stderr);
    return 2;
  }
  const std::size_t perTag = std::strtoull(argv[2], nullptr, 10);
  kestrune::InitCore();  // the wallet is made with the core's internals
  const std::string text =
      kestrune::bench::MakeWalletOverEveryTag(kestrune::bench::LoadMnemonicsFile(argv[1]), perTag);
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fputs("kestrune_make_practice_wallet: cannot write the wallet\n", stderr);
    return 1;
  }
  return 0;
}
