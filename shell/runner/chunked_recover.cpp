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

#include "runner/key_file_join.h"
#include "runner/pool_size.h"
#include "runner/wallet_chunks.h"
#include "runner/whole_call.h"

namespace kestrune::shell {
namespace {

// A chunk a thread has taken: consecutive pieces of the text.
struct Chunk {
  std::size_t first = 0;    // its first piece
  std::size_t pieces = 0;   // 0: nothing is left to take
  std::size_t records = 0;  // in its pieces
  std::string_view text;    // its pieces' bytes
};

// The state the pool's threads share. The calling thread cuts the text into
// pieces while the threads already take them, and joins their outputs in
// file order as they come.
struct Pool {
  Pool(const CoreBridge& c, std::string_view s1, std::string_view s2, std::string_view s3,
       std::string_view h, const std::atomic<bool>* stop, std::size_t threads,
       std::size_t most_pieces)
      : core(c),
        shard1(s1),
        shard2(s2),
        shard3(s3),
        header(h),
        cancel(stop),
        most_pieces(most_pieces),
        takers(threads) {}

  const CoreBridge& core;
  std::string_view shard1, shard2, shard3;
  std::string_view header;
  const std::atomic<bool>* cancel;
  const std::size_t most_pieces;  // in one chunk, at least 1

  std::atomic<bool> failed{false};  // a chunk failed, or the cut: start no more

  std::mutex mutex;
  std::condition_variable changed;   // a chunk ended, or a thread: for the caller
  std::condition_variable cut_more;  // more pieces are cut, or the cut ended
  // Guarded by mutex:
  std::size_t takers;               // threads that take pieces, at least 1
  std::vector<WalletChunk> pieces;  // cut so far
  bool cut_ended = false;           // every piece is in `pieces`
  std::size_t next = 0;             // the next piece to take
  // A chunk's result at its first piece, with the chunk's pieces and bytes.
  struct Output {
    RecoverResult result;
    std::size_t pieces = 0;
    std::size_t bytes = 0;
  };
  std::vector<std::optional<Output>> outputs;
  std::size_t records_done = 0;
  std::size_t running = 0;   // threads still working
  double chunk_seconds = 0;  // spent in the core over records_done

  bool Stopping() const {
    return failed.load() || (cancel != nullptr && cancel->load(std::memory_order_relaxed));
  }

  // Hands out a piece the cutter has cut.
  void AddPiece(const WalletChunk& piece) {
    {
      const std::lock_guard<std::mutex> hold(mutex);
      pieces.push_back(piece);
      outputs.emplace_back();
    }
    cut_more.notify_all();
  }

  // Ends the cut: every piece is handed out, or the text cannot be read
  // (`readable` false), and no more chunk starts.
  void EndCut(bool readable) {
    if (!readable) failed.store(true);
    {
      const std::lock_guard<std::mutex> hold(mutex);
      cut_ended = true;
    }
    cut_more.notify_all();
  }

  // Takes the next pieces as one chunk, with the lock held: while the cut
  // goes on the end is far, so the largest chunk, once it is cut; then as
  // many pieces as leave two chunks per thread in what is left, at least 1
  // and at most most_pieces. So chunks are large while much is left and
  // single pieces at the end, where every thread then ends at about the same
  // time. Returns no pieces when none is left or the pool stops.
  Chunk Take(std::unique_lock<std::mutex>& hold) {
    std::size_t count = 0;
    for (;;) {
      if (Stopping()) return {};
      const std::size_t left = pieces.size() - next;
      if (cut_ended) {
        if (left == 0) return {};
        count = std::clamp<std::size_t>(left / (2 * takers), 1, most_pieces);
        break;
      }
      if (left >= most_pieces) {
        count = most_pieces;
        break;
      }
      cut_more.wait(hold);
    }
    // The pieces follow each other in the text: one view covers them.
    const char* begin = pieces[next].records.data();
    const WalletChunk& last = pieces[next + count - 1];
    Chunk chunk{.first = next,
                .pieces = count,
                .records = 0,
                .text = std::string_view(begin, last.records.data() + last.records.size() - begin)};
    next += count;
    for (std::size_t i = chunk.first; i < chunk.first + count; ++i)
      chunk.records += pieces[i].count;
    return chunk;
  }

  // Runs one chunk; returns its successful result, nothing otherwise.
  std::optional<RecoverResult> RunChunk(const Chunk& chunk) const {
    SecureString text;
    text.reserve(header.size() + chunk.text.size());
    text.append(header);
    text.append(chunk.text);
    auto outcome = core.Recover(shard1, shard2, shard3, text);
    auto* result = std::get_if<RecoverResult>(&outcome);
    if (result == nullptr || !result->ok) return std::nullopt;
    return std::move(*result);
  }

  // Takes chunks until none is left or the pool stops; `after_chunk`, when
  // set, is called after each with the lock held (the calling thread's run
  // has no reporter).
  void Work(const std::function<void(std::unique_lock<std::mutex>&)>& after_chunk = nullptr) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock<std::mutex> hold(mutex);
    for (;;) {
      const Chunk chunk = Take(hold);
      if (chunk.pieces == 0) break;
      hold.unlock();
      const auto start = Clock::now();
      std::optional<RecoverResult> result;
      try {
        result = RunChunk(chunk);
      } catch (const std::exception&) {
        // out of memory: the whole run reports it
      }
      if (!result) failed.store(true);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      hold.lock();
      if (result)
        outputs[chunk.first].emplace(Output{std::move(*result), chunk.pieces, chunk.text.size()});
      records_done += chunk.records;
      chunk_seconds += seconds;
      changed.notify_all();
      if (after_chunk) after_chunk(hold);
    }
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
    const std::lock_guard<std::mutex> hold(mutex);
    takers = std::max<std::size_t>(workers.size(), 1);
    return workers.size();
  }
};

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
  using Cut = WalletCutter::Cut;
  const std::size_t most = std::max<std::size_t>(settings.records_per_chunk, 1);
  const std::size_t piece = std::clamp<std::size_t>(settings.smallest_chunk, 1, most);
  WalletCutter cutter(csv, piece);
  if (!cutter.ReadHeader()) return WholeText(core, shard1, shard2, shard3, csv, control, 0, 0, 0);
  const std::atomic<bool>* cancel = control != nullptr ? control->cancel : nullptr;
  const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
  const std::size_t threads = settings.threads == 0 ? PoolSize() : settings.threads;
  Pool pool(core, shard1, shard2, shard3, cutter.header(), cancel, threads, most / piece);

  // The text is cut on this thread while the pool already runs what is cut:
  // the threads start once the file is known to need more than one call.
  std::size_t records = 0, pieces = 0, cut_bytes = 0;
  Cut cut = Cut::kPiece;
  const auto cut_one = [&] {
    WalletChunk p;
    cut = cutter.Next(&p);
    if (cut != Cut::kPiece) return;
    records += p.count;
    ++pieces;
    cut_bytes += p.records.size();
    pool.AddPiece(p);
  };
  do {
    cut_one();
  } while (cut == Cut::kPiece && (records <= settings.one_chunk_up_to || pieces < 2));
  if (cut == Cut::kError) return WholeText(core, shard1, shard2, shard3, csv, control, 0, 0, 0);
  if (cut == Cut::kEnd) return core.Recover(shard1, shard2, shard3, csv);  // about one chunk's time

  // As many threads as the pieces foreseen from those cut so far can keep busy.
  const std::size_t foreseen = std::max<std::size_t>(pieces, csv.size() / (cut_bytes / pieces + 1));
  {
    const std::lock_guard<std::mutex> hold(pool.mutex);
    pool.pieces.reserve(foreseen + foreseen / 8 + 1);
    pool.outputs.reserve(foreseen + foreseen / 8 + 1);
  }
  std::vector<std::thread> workers;
  const bool pooled = pool.Start(std::min(threads, foreseen), workers) > 0;
  // What this thread throws while the pool runs (out of memory, or from the
  // callback) stops the pool and is thrown again once its threads have ended.
  std::exception_ptr thrown;
  try {
    while (cut == Cut::kPiece && !cancelled()) cut_one();
  } catch (...) {
    thrown = std::current_exception();
    cut = Cut::kError;
  }
  pool.EndCut(cut != Cut::kError);
  const bool cut_whole = cut == Cut::kEnd;

  // Progress is reported once the records are counted.
  const bool reports = cut_whole && control != nullptr && control->progress;
  if (reports) {
    try {
      control->progress(0, records);
    } catch (...) {
      thrown = std::current_exception();
      pool.failed.store(true);
    }
  }
  std::optional<KeyFileJoin> join(std::in_place, csv.size());
  bool framed = true;
  std::size_t joined = 0;  // pieces whose output is joined
  std::size_t reported = 0;
  // Reports and joins from this thread, so the callback needs no locking of
  // its own. The lock is let go for both; returns whether it was, so that the
  // caller looks again before it waits for a change.
  const auto report_and_join_once = [&](std::unique_lock<std::mutex>& hold) {
    bool let_go = false;
    while (reports && pool.records_done != reported && !pool.Stopping()) {
      reported = pool.records_done;
      hold.unlock();
      control->progress(reported, records);
      hold.lock();
      let_go = true;
    }
    while (framed && joined < pool.outputs.size() && pool.outputs[joined] && !pool.Stopping()) {
      Pool::Output out = std::move(*pool.outputs[joined]);
      pool.outputs[joined].reset();
      joined += out.pieces;
      hold.unlock();
      framed = join->Add(std::move(out.result), out.bytes);
      if (!framed) pool.failed.store(true);
      hold.lock();
      let_go = true;
    }
    return let_go;
  };
  const auto report_and_join = [&](std::unique_lock<std::mutex>& hold) {
    if (thrown) return;
    try {
      while (report_and_join_once(hold)) {
      }
    } catch (...) {
      thrown = std::current_exception();
      pool.failed.store(true);
      if (!hold.owns_lock()) hold.lock();
    }
  };
  if (!pooled) {
    // Not one thread could start: the chunks run here, one after another.
    {
      const std::lock_guard<std::mutex> hold(pool.mutex);
      pool.running = 1;
    }
    pool.Work(report_and_join);
  } else {
    std::unique_lock<std::mutex> hold(pool.mutex);
    for (;;) {
      report_and_join(hold);
      if (pool.running == 0) break;
      pool.changed.wait(hold);
    }
  }
  for (std::thread& w : workers) w.join();
  if (thrown) std::rethrow_exception(thrown);

  if (cancelled()) return SecureString(kRunCancelled);
  if (!cut_whole) {
    join.reset();
    pool.outputs.clear();
    return WholeText(core, shard1, shard2, shard3, csv, control, 0, 0, 0);
  }
  if (!pool.failed.load()) {
    if (auto merged = join->Finish()) return std::move(*merged);
  }
  // Wipes the chunks' keys before the long whole run.
  join.reset();
  pool.outputs.clear();
  const double seconds_per_record =
      pool.records_done == 0 ? 0 : pool.chunk_seconds / static_cast<double>(pool.records_done);
  return WholeText(core, shard1, shard2, shard3, csv, control, reported, records,
                   seconds_per_record);
}

}  // namespace kestrune::shell
