/*
 * Runs a function on a thread with a chosen stack size and blocks the caller until it ends.
 */
#include "lib/startup_thread.h"

#include <pthread.h>

namespace kestrune::shell {
namespace {

void* RunWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

bool RunOnStartupThread(const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool started =
      pthread_attr_setstacksize(&attr, kStartupStackBytes) == 0 &&
      pthread_create(&thread, &attr, RunWork, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  // The thread uses the caller's `work` by pointer, so it must end before this returns.
  if (started) pthread_join(thread, nullptr);
  return started;
}

}  // namespace kestrune::shell
