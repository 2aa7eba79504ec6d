#include "runner/chunked_recover.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "common/key_file.h"
#include "runner/pool_size.h"
#include "runner/wallet_chunks.h"
#include "runner/whole_call.h"

namespace kestrune::shell {
namespace {

// The fixed first and last lines of every recovered-key file the core writes.
constexpr std::string_view kKeyFileHeader = "Wallet,Chain,Address,Sk\n";

std::string KeyFileTip() { return std::string(kSkCsvTip) + "\n"; }

// The state the pool's threads share.
struct Pool {
  Pool(const CoreBridge& c, std::string_view s1, std::string_view s2, std::string_view s3,
       const WalletChunks& p, const std::atomic<bool>* stop, std::size_t threads,
       std::size_t most_pieces)
      : core(c),
        shard1(s1),
        shard2(s2),
        shard3(s3),
        plan(p),
        cancel(stop),
        threads(threads),
        most_pieces(most_pieces),
        results(p.chunks.size()) {}

  const CoreBridge& core;
  std::string_view shard1, shard2, shard3;
  const WalletChunks& plan;
  const std::atomic<bool>* cancel;
  const std::size_t threads;      // that take pieces, at least 1
  const std::size_t most_pieces;  // in one chunk, at least 1

  std::atomic<std::size_t> next{0};                   // the next piece of the plan to take
  std::atomic<bool> failed{false};                    // a chunk failed: start no more
  std::vector<std::optional<RecoverResult>> results;  // at each chunk's first piece

  std::mutex mutex;
  std::condition_variable changed;
  std::size_t records_done = 0;  // guarded by mutex
  std::size_t running = 0;       // threads still working, guarded by mutex
  double chunk_seconds = 0;      // spent in the core over records_done, guarded by mutex

  bool Stopping() const {
    return failed.load() || (cancel != nullptr && cancel->load(std::memory_order_relaxed));
  }

  // Takes the next pieces of the plan as one chunk: as many as leave two
  // chunks per thread in what is left, at least 1 and at most most_pieces.
  // So chunks are large while much is left and single pieces at the end,
  // where every thread then ends at about the same time. Returns the first
  // piece and how many; 0 pieces when none is left.
  std::pair<std::size_t, std::size_t> Take() {
    const std::size_t pieces = plan.chunks.size();
    std::size_t first = next.load();
    for (;;) {
      if (first >= pieces) return {first, 0};
      const std::size_t count =
          std::clamp<std::size_t>((pieces - first) / (2 * threads), 1, most_pieces);
      if (next.compare_exchange_weak(first, first + count)) return {first, count};
    }
  }

  // Runs the `count` pieces from `first` as one chunk; keeps a successful
  // result, marks the pool failed otherwise.
  void RunChunk(std::size_t first, std::size_t count) {
    // The pieces follow each other in the text: one view covers them.
    const char* begin = plan.chunks[first].records.data();
    const WalletChunk& last = plan.chunks[first + count - 1];
    const std::string_view records(begin, last.records.data() + last.records.size() - begin);
    SecureString text;
    text.reserve(plan.header.size() + records.size());
    text.append(plan.header);
    text.append(records);
    auto outcome = core.Recover(shard1, shard2, shard3, text);
    auto* result = std::get_if<RecoverResult>(&outcome);
    if (result == nullptr || !result->ok) {
      failed.store(true);
      return;
    }
    results[first].emplace(std::move(*result));
  }

  // Takes chunks until none is left or the pool stops; `after_chunk`, when
  // set, is called after each (the calling thread's run has no reporter).
  void Work(const std::function<void()>& after_chunk = nullptr) {
    using Clock = std::chrono::steady_clock;
    while (!Stopping()) {
      const auto [first, count] = Take();
      if (count == 0) break;
      const auto start = Clock::now();
      try {
        RunChunk(first, count);
      } catch (const std::exception&) {
        failed.store(true);  // out of memory: the whole run reports it
      }
      std::size_t records = 0;
      for (std::size_t i = first; i < first + count; ++i) records += plan.chunks[i].count;
      {
        const std::lock_guard<std::mutex> hold(mutex);
        records_done += records;
        chunk_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        changed.notify_all();
      }
      if (after_chunk) after_chunk();
    }
    const std::lock_guard<std::mutex> hold(mutex);
    --running;
    changed.notify_all();
  }

  // Starts up to `threads` workers; returns how many started (a thread the
  // system refuses, under a process limit, is no failure of the run).
  std::size_t Start(std::size_t threads, std::vector<std::thread>& workers) {
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
      {
        const std::lock_guard<std::mutex> hold(mutex);
        ++running;
      }
      try {
        workers.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        const std::lock_guard<std::mutex> hold(mutex);
        --running;
        break;
      }
    }
    return workers.size();
  }
};

// Joins the chunks' key records between one header and one tip, wiping each
// chunk's text as it goes; `results` holds every chunk of the text, in file
// order, with gaps between them. Returns nothing when a chunk's text is not
// framed as expected (the caller then runs the whole text).
std::optional<RecoverResult> Merge(std::vector<std::optional<RecoverResult>>& results) {
  const std::string tip = KeyFileTip();
  const auto framed = [&](const SecureString& data) {
    return data.size() >= kKeyFileHeader.size() + tip.size() && data.starts_with(kKeyFileHeader) &&
           data.ends_with(tip);
  };
  std::size_t size = kKeyFileHeader.size() + tip.size();
  const RecoverResult* first = nullptr;
  for (const auto& r : results) {
    if (!r) continue;
    if (!framed(r->data)) return std::nullopt;
    if (first == nullptr) first = &*r;
    size += r->data.size() - kKeyFileHeader.size() - tip.size();
  }
  if (first == nullptr) return std::nullopt;
  RecoverResult merged;
  merged.ok = true;
  merged.msg = first->msg;
  merged.log_msg = first->log_msg;
  merged.data.reserve(size);
  merged.data.append(kKeyFileHeader);
  for (auto& r : results) {
    if (!r) continue;
    const std::string_view data = r->data;
    merged.data.append(
        data.substr(kKeyFileHeader.size(), data.size() - kKeyFileHeader.size() - tip.size()));
    r.reset();  // wipes the chunk's text now, not at the end
  }
  merged.data.append(tip);
  return merged;
}

// The answer of one call on the whole text, with the stop and the progress
// of `control` honoured: the count goes on from `done` towards `total` at the
// pace the chunks had (`seconds_per_record`, 0 when unknown), short of the
// end until the answer comes.
std::variant<RecoverResult, SecureString> WholeText(const CoreBridge& core, std::string_view shard1,
                                                    std::string_view shard2,
                                                    std::string_view shard3, std::string_view csv,
                                                    const RunControl* control, std::size_t done,
                                                    std::size_t total, double seconds_per_record) {
  if (control == nullptr) return core.Recover(shard1, shard2, shard3, csv);
  std::function<void(double)> tick;
  if (control->progress && seconds_per_record > 0 && total > done + 1) {
    const double expected = seconds_per_record * static_cast<double>(total);
    std::size_t reported = done;
    tick = [&, expected, reported](double seconds) mutable {
      const double share = std::min(seconds / expected, 1.0);
      const auto now = std::min(
          total - 1, done + static_cast<std::size_t>(share * static_cast<double>(total - done)));
      if (now <= reported) return;
      reported = now;
      control->progress(now, total);
    };
  }
  const WholeCallTexts texts =
      control->texts_outlive_process ? WholeCallTexts::kInPlace : WholeCallTexts::kCopied;
  auto answer =
      RecoverWholeStoppable(core, shard1, shard2, shard3, csv, texts, control->cancel, tick);
  if (!answer) return SecureString(kRunCancelled);
  return std::move(*answer);
}

}  // namespace

std::variant<RecoverResult, SecureString> RecoverInChunks(
    const CoreBridge& core, std::string_view shard1, std::string_view shard2,
    std::string_view shard3, std::string_view csv, const ChunkSettings& settings,
    const RunControl* control) {
  const std::size_t most = std::max<std::size_t>(settings.records_per_chunk, 1);
  const std::size_t piece = std::clamp<std::size_t>(settings.smallest_chunk, 1, most);
  const auto plan = SplitWallet(csv, piece);
  if (!plan) return WholeText(core, shard1, shard2, shard3, csv, control, 0, 0, 0);
  if (plan->records <= settings.one_chunk_up_to || plan->chunks.size() < 2) {
    return core.Recover(shard1, shard2, shard3, csv);  // about one chunk's time
  }

  const std::size_t threads =
      std::min(settings.threads == 0 ? PoolSize() : settings.threads, plan->chunks.size());
  Pool pool(core, shard1, shard2, shard3, *plan, control != nullptr ? control->cancel : nullptr,
            threads, most / piece);
  const bool reports = control != nullptr && control->progress;
  if (reports) control->progress(0, plan->records);
  std::vector<std::thread> workers;
  std::size_t reported = 0;
  const auto report = [&](std::unique_lock<std::mutex>& hold) {
    // Reports from this thread, so the callback needs no locking of its own.
    while (reports && pool.records_done != reported && !pool.Stopping()) {
      reported = pool.records_done;
      hold.unlock();
      control->progress(reported, plan->records);
      hold.lock();  // more may have ended meanwhile
    }
  };
  if (pool.Start(threads, workers) == 0) {
    // Not one thread could start: the chunks run here, one after another.
    {
      const std::lock_guard<std::mutex> hold(pool.mutex);
      pool.running = 1;
    }
    pool.Work([&] {
      std::unique_lock<std::mutex> hold(pool.mutex);
      report(hold);
    });
  } else {
    std::unique_lock<std::mutex> hold(pool.mutex);
    for (;;) {
      report(hold);
      if (pool.running == 0) break;
      pool.changed.wait(hold);
    }
  }
  for (std::thread& w : workers) w.join();

  if (pool.cancel != nullptr && pool.cancel->load()) return SecureString(kRunCancelled);
  const double seconds_per_record =
      pool.records_done == 0 ? 0 : pool.chunk_seconds / static_cast<double>(pool.records_done);
  if (!pool.failed.load()) {
    if (auto merged = Merge(pool.results)) return std::move(*merged);
  }
  pool.results.clear();  // wipes the chunks' keys before the long whole run
  return WholeText(core, shard1, shard2, shard3, csv, control, reported, plan->records,
                   seconds_per_record);
}

}  // namespace kestrune::shell
