// runner_bench: one recovery of a wallet data file by the chunked runner on
// a given number of threads, in this fresh process, with the first public
// fixture's mnemonics. Prints one line of figures for scripts/bench.sh:
//   wall_s=SECONDS peak_mb=MB ok=0|1 threads=N
// (MB = 10^6 bytes, the process's high-water mark). Prints no secret.
//
// Usage: runner_bench WALLET THREADS
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>

#include "bridge/core_bridge.h"
#include "common/testing/peak_memory.h"
#include "common/testing/testdata.h"
#include "runner/chunked_recover.h"
#include "runner/pool_size.h"

int main(int argc, char** argv) {
  using namespace kestrune;
  if (argc != 3) {
    std::fputs("usage: runner_bench WALLET THREADS\n", stderr);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the wallet");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string wallet = text.str();
    const auto shares = testing::ReadTestShares("fixtures/public-1/shares.txt");
    shell::ChunkSettings settings;
    settings.threads = std::strtoul(argv[2], nullptr, 10);
    if (settings.threads == 0) settings.threads = shell::PoolSize();

    const shell::CoreBridge core(shell::LinkedCoreApi());
    const auto start = std::chrono::steady_clock::now();
    auto outcome =
        shell::RecoverInChunks(core, shares[0], shares[1], shares[2], wallet, settings, nullptr);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const auto* result = std::get_if<shell::RecoverResult>(&outcome);
    std::printf("wall_s=%.3f peak_mb=%.1f ok=%d threads=%zu\n", wall.count(),
                static_cast<double>(testing::PeakResidentBytes()) / testing::kBytesPerMB,
                result != nullptr && result->ok ? 1 : 0, settings.threads);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "runner_bench: %s\n", e.what());
    return 1;
  }
}
