#include "shared/parallel.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrune::signing {

namespace {

// What a signature leaves on a thread's stack lies well within this.
constexpr std::size_t kStackToWipe = std::size_t{32} * 1024;

}  // namespace

void ForEachIndexInParallel(std::size_t count, std::size_t threads,
                            const std::function<void(std::size_t)>& work) {
  threads = std::min(threads, count);
  if (threads <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr first;
  std::mutex firstLock;
  const auto take = [&] {
    try {
      for (std::size_t i; !failed.load(std::memory_order_relaxed) &&
                          (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
        work(i);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> held(firstLock);
      if (!first) first = std::current_exception();
      failed = true;
    }
  };
  std::vector<std::thread> added;
  added.reserve(threads - 1);
  try {
    for (std::size_t t = 1; t < threads; ++t) {
      added.emplace_back([&take] {
        take();
        sodium_stackzero(kStackToWipe);
      });
    }
  } catch (...) {
    // No thread to be had: the ones started and this one do the work.
  }
  take();
  for (std::thread& thread : added) thread.join();
  if (first) std::rethrow_exception(first);
}

}  // namespace kestrune::signing
