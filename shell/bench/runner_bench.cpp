// runner_bench: one recovery of a wallet data file in this fresh process,
// with the first public fixture's mnemonics: by the chunked runner on a
// given number of threads, or as one core call on the whole text. Prints one
// line of figures for scripts/bench.sh:
//   wall_s=SECONDS cpu_s=SECONDS peak_mb=MB ok=0|1 threads=N
// (cpu_s: the process's processor time in the recovery; MB = 10^6 bytes,
// the process's high-water mark). Prints no secret.
//
// Usage: runner_bench WALLET THREADS [MOST SMALLEST]
//   THREADS: a count, 0 for the pool's own size (PoolSize), or "one" for
//   one core call; MOST and SMALLEST: the records of the largest and the
//   smallest chunk (ChunkSettings), every file then cut.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

namespace {

// The processor time (user and system) of this process so far, in seconds.
double ProcessorSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrune;
  if (argc != 3 && argc != 5) {
    std::fputs("usage: runner_bench WALLET THREADS|one [MOST SMALLEST]\n", stderr);
    return 2;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the wallet");
    std::ostringstream text;
    text << in.rdbuf();
    const std::string wallet = text.str();
    const auto shares = testing::ReadTestShares("fixtures/public-1/shares.txt");
    const bool one_call = std::strcmp(argv[2], "one") == 0;
    shell::ChunkSettings settings;
    settings.threads = one_call ? 1 : std::strtoul(argv[2], nullptr, 10);
    if (settings.threads == 0) settings.threads = shell::PoolSize();
    if (argc == 5) {
      settings.records_per_chunk = std::strtoul(argv[3], nullptr, 10);
      settings.smallest_chunk = std::strtoul(argv[4], nullptr, 10);
      settings.one_chunk_up_to = 0;
    }

    const shell::CoreBridge core(shell::LinkedCoreApi());
    const double cpu_start = ProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    auto outcome = one_call ? core.Recover(shares[0], shares[1], shares[2], wallet)
                            : shell::RecoverInChunks(core, shares[0], shares[1], shares[2], wallet,
                                                     settings, nullptr);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const double cpu = ProcessorSeconds() - cpu_start;
    const auto* result = std::get_if<shell::RecoverResult>(&outcome);
    std::printf("wall_s=%.3f cpu_s=%.3f peak_mb=%.1f ok=%d threads=%zu\n", wall.count(), cpu,
                static_cast<double>(testing::PeakResidentBytes()) / testing::kBytesPerMB,
                result != nullptr && result->ok ? 1 : 0, settings.threads);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "runner_bench: %s\n", e.what());
    return 1;
  }
}
