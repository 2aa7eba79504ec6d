// One recovery over chunks of the wallet data file on a pool of threads, with
// progress and stopping between chunks. Gives exactly what one call of the
// core on the whole text gives.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string_view>
#include <variant>

#include "bridge/core_bridge.h"
#include "common/secure.h"

namespace kestrune::shell {

// The error text of a run stopped through RunControl::cancel; the page
// already treats it as no error.
inline constexpr std::string_view kRunCancelled = "CANCELLED";

// How the text is cut and run.
// Chunks are whole pieces of smallest_chunk records (the last piece may be
// shorter), cut on the calling thread while the pool runs those already cut;
// while the cut goes on a thread takes records_per_chunk records, then as
// many pieces at once as leave two chunks per thread in what is left, so
// that the chunks near the end are small and the threads end together.
struct ChunkSettings {
  // The most: about 0.1 s of one core's work; each thread's call holds about
  // 1 MB for it, so that a pool of 16 stays within 1.25 times the memory of
  // one thread.
  std::size_t records_per_chunk = 1000;
  // The least: each core call costs about 2.5 records' work of its own (the
  // mnemonics' group keys), 5 % of a chunk this size, but only the last
  // chunks are this small, and the threads end within about one of them
  // (5 ms) of each other.
  std::size_t smallest_chunk = 50;
  std::size_t one_chunk_up_to = 4000;  // records; a smaller file is one call
  std::size_t threads = 0;             // 0: PoolSize()
};

// What a caller that shows progress or can stop passes in.
struct RunControl {
  // Called on the thread that runs the recovery: once with 0 done when the
  // text has been cut (the first chunks may have ended by then), then after
  // chunks end, with the records done and the records of the file, rising. While one call on the
  // whole text gives the answer after a failed chunk, the count goes on at the pace the chunks had,
  // short of the end. Not called for a file of one chunk or one that cannot be cut.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // When it becomes true (set from any thread, or from a signal handler),
  // no further chunk starts; the run returns kRunCancelled once the chunks
  // under way have ended, or within 0.1 s during one call on the whole text
  // (which is left to end on its own thread, its answer wiped).
  const std::atomic<bool>* cancel = nullptr;
  // True when the caller keeps the four texts alive until the process ends,
  // even after a stop (the terminal tool then ends at once): a stopped
  // one-call run reads them in place instead of from a copy (LeftCallsRunning).
  bool texts_outlive_process = false;
};

// Recovers the wallet data file text `csv` with the three mnemonics through
// `core`, in chunks of whole records run on `settings.threads` threads, and
// returns the core's RecoverResult (whatever its ok) or a bridge error text,
// byte for byte what core.Recover(shard1, shard2, shard3, csv) gives: on
// success the header, every chunk's key records in file order and the tip
// line (joined on the calling thread as the chunks end); on any failure of a
// chunk, or when the text cannot be cut, the
// answer of one call on the whole text, stoppable (whole_call.h). Returns
// kRunCancelled when `control` stopped it. Every chunk's output is wiped when
// released. A worker thread the system refuses is no failure: the run goes on
// with those that started, or on the calling thread. What the progress
// callback throws (or running out of memory on the calling thread) is thrown
// once the pool's threads have ended. `control` may be null.
std::variant<RecoverResult, SecureString> RecoverInChunks(
    const CoreBridge& core, std::string_view shard1, std::string_view shard2,
    std::string_view shard3, std::string_view csv, const ChunkSettings& settings,
    const RunControl* control);

}  // namespace kestrune::shell
