/*
 * Turns a signal into a request to stop. The constructor clears the shared atomics and installs
 * OnStop, the running work watches stop(), and the destructor puts back what g_old kept. The state
 * is at file scope because a handler is given no object; a second RunSignals alive at once would
 * save OnStop in g_old and lose the real earlier dispositions.
 */
#include "cli/run_signals.h"

#include <signal.h>

#include <array>

namespace kestrune::cli {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

// Lock-free, so a handler may set them.
std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

std::array<struct sigaction, kStopSignals.size()> g_old{};

void OnStop(int sig) {
  int none = 0;
  // Succeeds only while the value is 0: after SIGINT (2), a later SIGTERM leaves 2 in place. The
  // number is stored before the flag, so code that sees the flag set also finds the number.
  g_signal.compare_exchange_strong(none, sig);
  g_stop.store(true);
}

}  // namespace

RunSignals::RunSignals() {
  // Cleared before the handlers go in, so a signal that comes during the installation is not wiped
  // out.
  g_stop = false;
  g_signal = 0;
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    struct sigaction action = {};
    action.sa_handler = OnStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kStopSignals[i], &action, &g_old[i]);
  }
}

RunSignals::~RunSignals() {
  for (std::size_t i = 0; i < kStopSignals.size(); ++i) {
    sigaction(kStopSignals[i], &g_old[i], nullptr);
  }
}

const std::atomic<bool>& RunSignals::stop() const { return g_stop; }

int RunSignals::signal() const { return g_signal.load(); }

}  // namespace kestrune::cli
