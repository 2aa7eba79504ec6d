#include "commands/deferred_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace kestrune::shell {
namespace {

// Lock-free atomics only: they are read and written in a signal handler.
std::atomic<int> g_holders{0};  // DeferredSignals alive now
std::atomic<int> g_pending{0};  // the signal kept back, or 0
static_assert(std::atomic<int>::is_always_lock_free);

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Ends the process with `sig`'s default action, at once, whatever this
// thread's signal mask.
void EndWith(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(sig);
}

// One holder fewer; the last one delivers the signal kept back.
void Release() {
  if (g_holders.fetch_sub(1) == 1) {
    if (const int sig = g_pending.exchange(0); sig != 0) EndWith(sig);
  }
}

void OnEndingSignal(int sig) {
  const int saved_errno = errno;
  // Sequentially consistent with the holders' count: if this handler sees no
  // holder, any holder that comes later sees the pending signal (and ends
  // the process before it creates anything); if it sees one, that holder
  // sees the pending signal when it goes.
  g_pending.store(sig);
  if (g_holders.load() == 0) EndWith(sig);
  errno = saved_errno;
}

void InstallHandlers() {
  for (const int sig : kEnding) {
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction deferring {};
    deferring.sa_handler = OnEndingSignal;
    sigemptyset(&deferring.sa_mask);
    deferring.sa_flags = SA_RESTART;
    ::sigaction(sig, &deferring, nullptr);
  }
}

}  // namespace

DeferredSignals::DeferredSignals() {
  static std::once_flag installed;
  std::call_once(installed, InstallHandlers);
  g_holders.fetch_add(1);
  if (g_pending.load() != 0) {
    // The process is ending: nothing new may be created. Another holder's
    // file is still half made and that holder ends the process when done.
    Release();
    for (;;) ::pause();
  }
}

DeferredSignals::~DeferredSignals() { Release(); }

}  // namespace kestrune::shell
