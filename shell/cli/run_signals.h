// Ctrl-C, SIGTERM and SIGHUP while a recovery runs: they stop it between
// chunks instead of ending the process at once, so every secret is wiped on
// the way out.
#pragma once

#include <atomic>

namespace kestrune::cli {

// While it lives, SIGINT, SIGTERM and SIGHUP set stop() instead of ending the
// process; the dispositions before it come back when it dies. One at a time.
class RunSignals {
 public:
  RunSignals();
  ~RunSignals();
  RunSignals(const RunSignals&) = delete;
  RunSignals& operator=(const RunSignals&) = delete;

  // The flag for RunControl::cancel: true once one of the signals came.
  const std::atomic<bool>& stop() const;
  // The first signal that came, or 0.
  int signal() const;
};

}  // namespace kestrune::cli
