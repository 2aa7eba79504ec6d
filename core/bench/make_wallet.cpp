// kestrune_make_wallet: writes a benchmark wallet data file (wallet_gen.h) to
// standard output, for tests and benchmarks outside the core that cannot use
// its internals. The wallet holds addresses only, no secret.
//
// Usage: kestrune_make_wallet RECORDS SEED
#include <cstdio>
#include <cstdlib>
#include <string>

#include "init.h"
#include "test_mnemonics.h"
#include "wallet_gen.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: kestrune_make_wallet RECORDS SEED\n", stderr);
    return 2;
  }
  const std::size_t records = std::strtoull(argv[1], nullptr, 10);
  const std::uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  kestrune::InitCore();  // the wallet is made with the core's internals
  const auto wallet =
      kestrune::bench::MakeWallet(kestrune::bench::LoadTestMnemonics(), records, seed);
  const std::string& text = wallet.text;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    std::fputs("kestrune_make_wallet: cannot write the wallet\n", stderr);
    return 1;
  }
  return 0;
}
