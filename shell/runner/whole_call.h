// One call of the core on the whole wallet data file text, run on a thread of
// its own so that the caller can stop waiting for it: the core has no stop of
// its own, and one call on a large file takes minutes.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "bridge/core_bridge.h"
#include "common/secure.h"

namespace kestrune::shell {

// How the texts of a one-call run are held.
enum class WholeCallTexts {
  kCopied,   // the call reads its own wiping copies: the caller may free its texts
  kInPlace,  // the call reads the caller's texts, which must live until the
             // process ends once the caller stopped waiting
};

// Runs core.Recover(shard1, shard2, shard3, csv) on a thread of its own and
// returns its answer. While it runs, `tick` (when set) is called on the
// calling thread about every half second with the seconds since the start.
// When `cancel` (may be null) becomes true, returns nothing at once, within a
// tenth of a second; the call is then left to end on its own thread, which
// wipes its answer and its copies. When no thread can be started, runs the
// call on the calling thread, without ticks or stop.
std::optional<std::variant<RecoverResult, SecureString>> RecoverWholeStoppable(
    const CoreBridge& core, std::string_view shard1, std::string_view shard2,
    std::string_view shard3, std::string_view csv, WholeCallTexts texts,
    const std::atomic<bool>* cancel, const std::function<void(double seconds)>& tick);

// True while a call left by a stop still runs. A caller that gave its texts
// kInPlace must not free them, nor run the process's exit handlers (which
// free the core's own constants), while this holds; it ends the process with
// _Exit instead.
bool LeftCallsRunning();

// Waits until every call left by a stop has ended. Also run at process exit
// (registered at the first stop), so that exit never frees what such a call
// still reads.
void WaitForLeftCalls();

}  // namespace kestrune::shell
