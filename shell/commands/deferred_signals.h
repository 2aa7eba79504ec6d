// Holding back the signals that end the process while a file is half made.
#pragma once

namespace kestrune::shell {

// While any DeferredSignals exists, in any thread, SIGINT, SIGTERM, SIGHUP
// and SIGQUIT do not end the process: the first one to arrive is kept, and it
// ends the process, with its default action, when the last DeferredSignals
// goes. A signal that arrives while none exists acts as by default at once.
// Unlike a blocked signal mask, this covers every thread of the process,
// including threads of libraries that never block anything, and it is not
// inherited by child processes (handlers are reset by exec).
//
// The handlers are installed by the first DeferredSignals, for each of the
// four signals whose disposition is then the default one; a signal that the
// process ignores or handles itself is left alone.
class DeferredSignals {
 public:
  DeferredSignals();
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;
  ~DeferredSignals();
};

}  // namespace kestrune::shell
