// The clock of the benchmark's timings: CPU time of this process (user and
// system). On a busy machine wall-clock time also counts the time other
// processes ran; CPU time keeps to the work measured.
#pragma once

#include <time.h>

namespace kestrune::bench {

// Returns the CPU seconds this process has used so far.
inline double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace kestrune::bench
