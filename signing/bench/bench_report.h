// What both signing benchmarks measure and print: bare libsecp256k1
// signing, the same with the check each signature passes, and the whole
// batch on one thread and on every processor (as the tool signs).
#pragma once

#include <time.h>

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "batch/batch.h"
#include "common/processors.h"
#include "common/testing/peak_memory.h"
#include "keys/recovered_keys.h"

namespace kestrune::signing::bench {

inline double Seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Writes DIR/batch.jsonl and DIR/keys.csv, for the terminal tool's own
// figures (scripts/bench.sh). Returns false on a failed write.
inline bool WriteBatchFiles(const std::string& dir, const std::string& batch,
                            const std::string& keyFile) {
  for (const auto& [name, text] : {std::pair{"/batch.jsonl", &batch}, {"/keys.csv", &keyFile}}) {
    std::FILE* f = std::fopen((dir + name).c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(text->data(), 1, text->size(), f) == text->size();
    if (std::fclose(f) != 0 || !written) return false;
  }
  return true;
}

// Wall and processor time of one run.
struct Timed {
  double wall = 0, cpu = 0;
};

template <class F>
Timed Time(F&& run) {
  const double wall = Seconds(CLOCK_MONOTONIC), cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  run();
  return {Seconds(CLOCK_MONOTONIC) - wall, Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu};
}

struct Figures {
  std::size_t signatures = 0;
  double fileMB = 0;
  Timed bare, checked;  // one thread each
  Timed oneThread;      // the whole batch: read, review, sign, check, write
  Timed allThreads;     // the same on `threads` threads
  std::size_t threads = 1;
  // The process's peak right after the run on every processor, which comes
  // first: the tool signs once a process, and a second run in the same
  // process finds the heap in pieces.
  std::size_t peakBytes = 0;
};

// Signs the batch whole (read, reviewed, signed, its output handed to
// `look` as a save would take it) on every processor and then on one
// thread, timing both into f, with the peak memory after the first.
// Returns false when the batch is refused.
inline bool RunWholeBatch(const std::string& batch, const std::string& keyFile,
                          const std::function<void(std::string_view)>& look, Figures& f) {
  const auto ring = ReadRecoveredKeys(keyFile);
  if (IsRefused(ring)) return false;
  bool ok = true;
  const auto whole = [&](std::size_t threads) {
    const auto prepared = PrepareBatch(batch, std::get<RecoveredKeys>(ring), {});
    if (IsRefused(prepared)) {
      std::fprintf(stderr, "%s\n", std::get<Refused>(prepared).reason.c_str());
      ok = false;
      return;
    }
    const auto refused = SignBatch(
        std::get<PreparedBatch>(prepared),
        [&look](std::string_view text) {
          look(text);
          return true;
        },
        SignSettings{.threads = threads, .progress = {}});
    ok &= !refused;
  };
  f.threads = ProcessorsAvailable();
  f.allThreads = Time([&] { whole(f.threads); });
  f.peakBytes = testing::PeakResidentBytes();
  f.oneThread = Time([&] { whole(1); });
  return ok;
}

// Prints the figures. The goal ratio is bare signing's rate over the
// batch's as the tool runs it (every processor, wall time); the
// one-thread ratio beside it shows what the batch costs a processor.
inline void Print(const Figures& f) {
  const auto n = static_cast<double>(f.signatures);
  const auto rate = [n](const Timed& t) { return n / t.wall; };
  std::printf("  bare libsecp256k1 signing, 1 thread   %9.0f signatures/s  (%.3f s)\n",
              rate(f.bare), f.bare.wall);
  std::printf("  bare signing and its check, 1 thread  %9.0f signatures/s  (ratio to bare %.2f)\n",
              rate(f.checked), f.checked.wall / f.bare.wall);
  std::printf("  whole batch, 1 thread                 %9.0f signatures/s  (ratio to bare %.2f)\n",
              rate(f.oneThread), f.oneThread.wall / f.bare.wall);
  const double ratio = f.allThreads.wall / f.bare.wall;
  std::printf(
      "  whole batch, %2zu threads (the tool)    %9.0f signatures/s  (ratio to bare %.2f, goal <= "
      "1.5: %s; processor time %.3f s, %.2f of bare)\n",
      f.threads, rate(f.allThreads), ratio, ratio <= 1.5 ? "met" : "missed", f.allThreads.cpu,
      f.allThreads.cpu / f.bare.cpu);
  const double peakMB = static_cast<double>(f.peakBytes) / testing::kBytesPerMB;
  const double goalMB = 2 * f.fileMB + 50;
  std::printf(
      "  peak memory                           %9.1f MB  (goal <= 2 x file + 50 = %.1f MB: %s)\n",
      peakMB, goalMB, peakMB <= goalMB ? "met" : "missed");
}

}  // namespace kestrune::signing::bench
