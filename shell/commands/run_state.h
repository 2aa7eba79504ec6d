// The window's recovery in progress, shared between the worker thread that
// runs it and the main thread that answers the page's progress calls.
#pragma once

#include <atomic>
#include <cstddef>

#include "common/secure.h"
#include "runner/chunked_recover.h"

namespace kestrune::shell {

// The state of at most one recovery at a time (the command queue runs one).
class RecoveryRunState {
 public:
  // For the worker, around one run: Start clears the counts and a stop asked
  // before it, End marks the run over. Control returns the RunControl that
  // feeds this state and stops the run once RequestStop was called; it
  // refers to this object.
  void Start();
  void End();
  RunControl Control();

  // From any thread: stops the run in progress between chunks (it then
  // answers kRunCancelled); without a run, does nothing.
  void RequestStop();

  // Returns {"running":bool,"done":N,"total":N}: the records done and the
  // records of the file, both 0 until the first chunk starts (and for a
  // file run as one call).
  SecureString ProgressJson() const;

 private:
  std::atomic<bool> running_{false};
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> done_{0};
  std::atomic<std::size_t> total_{0};
};

}  // namespace kestrune::shell
