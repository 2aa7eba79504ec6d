#include "runner/whole_call.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace kestrune::shell {
namespace {

using Outcome = std::variant<RecoverResult, SecureString>;

// The calls left running by a stop. Never destroyed: such a call may end
// while the process runs its exit handlers.
struct LeftCalls {
  std::mutex mutex;
  std::condition_variable ended;
  std::size_t running = 0;
};
LeftCalls& Left() {
  static auto* left = new LeftCalls;
  return *left;
}

// What the call's thread and the caller share; the last of them to let go
// wipes the copies.
struct Call {
  explicit Call(const CoreBridge& c) : core(c) {}
  const CoreBridge core;  // a copy: the caller's may be gone when the call ends
  SecureString copies[4];
  std::string_view texts[4];

  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;               // guarded by mutex
  bool left = false;               // the caller stopped waiting; guarded by mutex
  std::optional<Outcome> outcome;  // guarded by mutex
};

void RunCall(const std::shared_ptr<Call>& call) {
  std::optional<Outcome> outcome;
  try {
    outcome.emplace(
        call->core.Recover(call->texts[0], call->texts[1], call->texts[2], call->texts[3]));
  } catch (const std::exception& e) {
    outcome.emplace(SecureString(e.what()));  // out of memory
  }
  bool left = false;
  {
    const std::lock_guard<std::mutex> hold(call->mutex);
    left = call->left;
    call->outcome = std::move(outcome);
    if (left) call->outcome.reset();  // wipes the keys nobody waits for
    call->done = true;
  }
  call->ended.notify_all();
  if (left) {
    for (SecureString& copy : call->copies) SecureString().swap(copy);
    LeftCalls& calls = Left();
    const std::lock_guard<std::mutex> hold(calls.mutex);
    --calls.running;
    calls.ended.notify_all();
  }
}

}  // namespace

std::optional<Outcome> RecoverWholeStoppable(const CoreBridge& core, std::string_view shard1,
                                             std::string_view shard2, std::string_view shard3,
                                             std::string_view csv, WholeCallTexts texts,
                                             const std::atomic<bool>* cancel,
                                             const std::function<void(double seconds)>& tick) {
  auto call = std::make_shared<Call>(core);
  const std::string_view given[4] = {shard1, shard2, shard3, csv};
  for (int i = 0; i < 4; ++i) {
    if (texts == WholeCallTexts::kCopied) {
      call->copies[i].assign(given[i]);
      call->texts[i] = call->copies[i];
    } else {
      call->texts[i] = given[i];
    }
  }
  try {
    std::thread([call] { RunCall(call); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the call runs here, without ticks or stop.
    return core.Recover(shard1, shard2, shard3, csv);
  }

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto next_tick = start + std::chrono::milliseconds(500);
  std::unique_lock<std::mutex> hold(call->mutex);
  for (;;) {
    // A signal handler sets the flag and cannot notify: look every 0.1 s.
    call->ended.wait_for(hold, std::chrono::milliseconds(100), [&] { return call->done; });
    if (call->done) return std::move(call->outcome);
    if (cancel != nullptr && cancel->load()) {
      call->left = true;
      {
        LeftCalls& calls = Left();
        const std::lock_guard<std::mutex> count(calls.mutex);
        ++calls.running;
      }
      static std::once_flag at_exit;
      std::call_once(at_exit, [] { std::atexit([] { WaitForLeftCalls(); }); });
      return std::nullopt;
    }
    if (tick && Clock::now() >= next_tick) {
      next_tick += std::chrono::milliseconds(500);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      hold.unlock();
      tick(seconds);
      hold.lock();
    }
  }
}

bool LeftCallsRunning() {
  LeftCalls& calls = Left();
  const std::lock_guard<std::mutex> hold(calls.mutex);
  return calls.running != 0;
}

void WaitForLeftCalls() {
  LeftCalls& calls = Left();
  std::unique_lock<std::mutex> hold(calls.mutex);
  calls.ended.wait(hold, [&] { return calls.running == 0; });
}

}  // namespace kestrune::shell
