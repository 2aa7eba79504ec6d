// core_bench: how fast Recover is against the bare curve work its records
// need, and how much memory one large Recover takes. Prints figures only;
// nothing secret (mnemonics, keys, file texts) is printed.
//
// Usage: core_bench [--records N] [--peak-records N] [--runs N]
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/testing/peak_memory.h"
#include "cpu_clock.h"
#include "curve_floor.h"
#include "init.h"
#include "kestrune_core.h"
#include "peak_memory.h"
#include "test_mnemonics.h"
#include "wallet_gen.h"

namespace {

using namespace kestrune::bench;

constexpr double kRatioGoal = 1.25;
constexpr double kMB = kestrune::testing::kBytesPerMB;

struct Options {
  std::size_t records = 10000;
  std::size_t peakRecords = 100000;
  int runs = 5;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: core_bench [--records N] [--peak-records N] [--runs N]\n");
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) Usage();
    const std::string_view name = argv[i];
    const unsigned long long value = std::strtoull(argv[i + 1], nullptr, 10);
    if (value == 0) Usage();
    if (name == "--records") {
      o.records = value;
    } else if (name == "--peak-records") {
      o.peakRecords = value;
    } else if (name == "--runs") {
      o.runs = static_cast<int>(value);
    } else {
      Usage();
    }
  }
  return o;
}

// Runs Recover once; returns its time, and whether it succeeded with one
// line per record plus the header and the tip line in its data.
double TimedRecover(const TestMnemonics& m, const std::string& text, std::size_t records,
                    bool* ok) {
  const double t0 = CpuSeconds();
  char* envelope =
      Recover(m.texts[0].c_str(), m.texts[1].c_str(), m.texts[2].c_str(), text.c_str());
  const double seconds = CpuSeconds() - t0;
  const std::size_t size = std::strlen(envelope);
  const std::string_view env(envelope, size);
  std::size_t lines = 0;
  // Line feeds inside the data member are escaped as \n.
  for (std::size_t at = env.find("\\n"); at != std::string_view::npos;
       at = env.find("\\n", at + 2)) {
    ++lines;
  }
  *ok = env.starts_with("{\"data\":") && env.ends_with(",\"ok\":true}") && lines == records + 2;
  sodium_memzero(envelope, size);
  std::free(envelope);
  return seconds;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

}  // namespace

int main(int argc, char** argv) {
  kestrune::InitCore();  // the wallet is made with the core's internals
  if (argc == 3 && argv[1] == kPeakChildFlag) {
    return RunPeakChild(std::strtoull(argv[2], nullptr, 10));
  }
  const Options opt = ParseOptions(argc, argv);
  const TestMnemonics mnemonics = LoadTestMnemonics();

  const BenchWallet wallet = MakeWallet(mnemonics, opt.records, 1);
  bool ok = false;
  TimedRecover(mnemonics, wallet.text, wallet.records, &ok);
  if (!ok) {
    std::fprintf(stderr, "core_bench: Recover failed on the generated wallet\n");
    return 1;
  }
  // Runs alternate between Recover and the floor, so that both meet the
  // machine in the same states; the best run of each counts.
  const CurveFloor curveFloor(wallet);
  double best = 0;
  FloorTimes floor;
  for (int run = 0; run < opt.runs; ++run) {
    const double t = TimedRecover(mnemonics, wallet.text, wallet.records, &ok);
    const FloorTimes f = curveFloor.Run();
    best = run == 0 ? t : std::min(best, t);
    floor.secpSeconds = run == 0 ? f.secpSeconds : std::min(floor.secpSeconds, f.secpSeconds);
    floor.edSeconds = run == 0 ? f.edSeconds : std::min(floor.edSeconds, f.edSeconds);
  }
  const double n = static_cast<double>(wallet.records);
  const double ratio = best / floor.total();

  std::printf(
      "Recover on a %zu-record wallet (%zu secp256k1 records, %zu child steps; "
      "%zu edwards25519 records, %zu child steps), best of %d runs, CPU time\n",
      wallet.records, wallet.secp.stepsPerRecord.size(), wallet.secp.steps(),
      wallet.ed.stepsPerRecord.size(), wallet.ed.steps(), opt.runs);
  std::printf("  Recover                    %8.3f s  %9.0f records/s\n", best, n / best);
  std::printf(
      "  floor (bare curve work)    %8.3f s  %9.0f records/s  "
      "(secp256k1 %.3f s, edwards25519 %.3f s)\n",
      floor.total(), n / floor.total(), floor.secpSeconds, floor.edSeconds);
  std::printf("  ratio measured / floor     %8.3f     goal <= %.2f: %s\n", ratio, kRatioGoal,
              Verdict(ratio <= kRatioGoal));
  std::fflush(stdout);

  const BenchWallet big = MakeWallet(mnemonics, opt.peakRecords, 2);
  const auto peak = MeasurePeakInChild(big.text);
  if (!peak || !peak->ok) {
    std::fprintf(stderr, "core_bench: the peak memory run failed\n");
    return 1;
  }
  const double peakBytes = static_cast<double>(peak->peakBytes);
  const double beforeBytes = static_cast<double>(peak->beforeBytes);
  const double envelope = static_cast<double>(peak->envelopeBytes);
  const double goal = 4 * envelope + kestrune::testing::kMemoryGoalAllowanceBytes;
  std::printf(
      "Peak resident memory of one Recover on a %zu-record wallet (fresh process, "
      "MB = 10^6 bytes)\n",
      big.records);
  std::printf("  wallet data file text      %8.1f MB\n",
              static_cast<double>(big.text.size()) / kMB);
  std::printf("  envelope                   %8.1f MB\n", envelope / kMB);
  std::printf(
      "  peak, whole process        %8.1f MB  (before Recover: %.1f MB, libraries "
      "and input text)\n",
      peakBytes / kMB, beforeBytes / kMB);
  std::printf("  goal 4 x envelope + %.0f MB  %8.1f MB  %s\n",
              kestrune::testing::kMemoryGoalAllowanceBytes / kMB, goal / kMB,
              Verdict(peakBytes <= goal));
  return 0;
}
