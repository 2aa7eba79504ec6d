// The chunked runner against one call of the real core: the same bytes for
// every fixture, generated wallets and the large bench wallet, successes and
// failures alike; its progress and its stopping.
#include "runner/chunked_recover.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/testing/testdata.h"
#include "kestrune_core.h"
#include "runner/whole_call.h"

namespace kestrune::shell {
namespace {

using Outcome = std::variant<RecoverResult, SecureString>;

// Small chunks, so that many chunk boundaries are crossed, on a real pool.
// With `smallest` below per_chunk, the chunks shrink towards the end, so their
// boundaries move with the timing of the threads.
ChunkSettings SmallChunks(std::size_t per_chunk, std::size_t threads = 3,
                          std::size_t smallest = 0) {
  return ChunkSettings{.records_per_chunk = per_chunk,
                       .smallest_chunk = smallest == 0 ? per_chunk : smallest,
                       .one_chunk_up_to = 0,
                       .threads = threads};
}

void ExpectSame(const Outcome& chunked, const Outcome& whole, const std::string& label) {
  ASSERT_EQ(chunked.index(), whole.index()) << label;
  if (const auto* error = std::get_if<SecureString>(&whole)) {
    EXPECT_EQ(std::get<SecureString>(chunked), *error) << label;
    return;
  }
  const auto& a = std::get<RecoverResult>(chunked);
  const auto& b = std::get<RecoverResult>(whole);
  EXPECT_EQ(a.ok, b.ok) << label;
  // Not EXPECT_EQ on data: a mismatch must not print keys.
  EXPECT_TRUE(a.data == b.data) << label << ": recovered-key file texts differ (sizes "
                                << a.data.size() << ", " << b.data.size() << ")";
  EXPECT_EQ(a.msg, b.msg) << label;
  EXPECT_EQ(a.log_msg, b.log_msg) << label;
}

struct Wallet {
  std::string label;
  std::array<SecureString, 3> shares;
  std::string csv;
  std::vector<std::size_t> chunk_sizes;
};

// The mnemonics of the generated wallets: the first public fixture's.
std::array<SecureString, 3> Shares() {
  return testing::ReadTestShares("fixtures/public-1/shares.txt");
}
std::array<std::string_view, 3> Views(const std::array<SecureString, 3>& s) {
  return {s[0], s[1], s[2]};
}

// Returns a generated wallet data file of `records` records (every one
// recovers under Shares()), made by the benchmark's wallet program.
std::string MakeWallet(std::size_t records, std::uint64_t seed) {
  const std::string command = std::string(KESTRUNE_MAKE_WALLET) + " " + std::to_string(records) +
                              " " + std::to_string(seed);
  // The build's own program with two numbers: nothing for a shell to misread.
  FILE* pipe = ::popen(command.c_str(), "r");  // NOLINT(cert-env33-c)
  if (pipe == nullptr) throw std::runtime_error("cannot start " + command);
  std::string text;
  char buf[1 << 16];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) text.append(buf, n);
  if (::pclose(pipe) != 0) throw std::runtime_error(command + " failed");
  return text;
}

// The records of a generated wallet (one line each) after its header line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    lines.push_back(text.substr(at, lf - at));
    at = lf + 1;
  }
  return lines;
}

std::string Join(const std::vector<std::string>& lines, std::string_view end) {
  std::string out;
  for (const auto& l : lines) out += l + std::string(end);
  return out;
}

// Replaces the first field of a generated record line.
std::string WithLabel(const std::string& line, const std::string& quoted_label) {
  const std::size_t end = line.front() == '"' ? line.find("\",") + 1 : line.find(',');
  return quoted_label + line.substr(end);
}

// Where field i (1 to 4: the public keys, the chain tag, the address, which
// are never quoted) of a generated record line starts and how long it is.
std::pair<std::size_t, std::size_t> FieldSpan(const std::string& line, std::size_t i) {
  std::size_t at = line.front() == '"' ? line.find("\",") + 1 : line.find(',');
  for (std::size_t k = 1; k < i; ++k) at = line.find(',', at + 1);
  const std::size_t end = line.find(',', at + 1);
  return {at + 1, end - at - 1};
}
std::string_view Field(const std::string& line, std::size_t i) {
  const auto [at, n] = FieldSpan(line, i);
  return std::string_view(line).substr(at, n);
}
std::string WithField(std::string line, std::size_t i, const std::string& value) {
  const auto [at, n] = FieldSpan(line, i);
  return line.replace(at, n, value);
}

// Variants of one generated wallet that move failures and odd bytes onto and
// around the chunk boundaries of 7-record chunks.
std::vector<Wallet> GeneratedWallets() {
  std::vector<Wallet> out;
  const auto shares = [] { return Shares(); };
  const auto add = [&](std::string label, std::string csv) {
    out.push_back({std::move(label), shares(), std::move(csv), {7, 3}});
  };
  for (std::uint64_t seed = 1; seed <= 3; ++seed) {
    add("generated seed " + std::to_string(seed), MakeWallet(40 + 17 * seed, seed));
  }
  const std::vector<std::string> lines = Lines(MakeWallet(50, 9));
  {
    // Labels with line breaks (LF and CR LF inside the quotes) as the last
    // record of a chunk and the first of the next.
    auto l = lines;
    for (std::size_t r = 1; r < l.size(); ++r) {
      if (r % 7 == 0)
        l[r] = WithLabel(l[r], "\"end of chunk\nline two, " + std::to_string(r) + "\"");
      if (r % 7 == 1)
        l[r] = WithLabel(l[r], "\"start\r\n\n\"\"quoted\"\"\n" + std::to_string(r) + "\"");
    }
    add("line breaks in quoted labels at chunk boundaries", Join(l, "\n"));
  }
  add("CR LF line ends", Join(lines, "\r\n"));
  {
    auto l = lines;
    l.insert(l.begin() + 8, "");
    l.insert(l.begin(), "");
    add("empty lines between chunks, before the header and at the end", Join(l, "\n") + "\n\n\r\n");
  }
  {
    std::string csv = Join(lines, "\n");
    csv.pop_back();
    add("no final line feed", csv);
  }
  {
    auto l = lines;
    l[24] += ",";
    add("a record with an extra field in the fourth chunk", Join(l, "\n"));
  }
  // A record whose address is not its key's: the core names it, deep in the file.
  for (std::size_t r : {23u, 50u}) {
    auto l = lines;
    std::string address(Field(l[r], 4));
    address.back() = address.back() == 'a' ? 'b' : 'a';
    l[r] = WithField(l[r], 4, address);
    add("a wrong address in record " + std::to_string(r), Join(l, "\n"));
  }
  {
    auto l = lines;
    l[15] = WithField(l[15], 3, "sol");
    add("an unsupported chain tag on a chunk's first record", Join(l, "\n"));
  }
  add("an unterminated quote in the last chunk", Join(lines, "\n") + "\"open,a,b,c,d,e\n");
  {
    std::string csv = Join(lines, "\n");
    csv[csv.size() / 2] = '\0';
    add("a NUL byte in the middle", csv);
  }
  {
    Wallet w{
        "a generated wallet with a mnemonic of the wrong party", shares(), MakeWallet(30, 4), {7}};
    w.shares[2] = w.shares[1];
    out.push_back(std::move(w));
  }
  return out;
}

std::vector<Wallet> FixtureWallets() {
  std::vector<Wallet> out;
  const auto dir = testing::TestDataDir() / "fixtures";
  std::vector<std::filesystem::path> cases;
  for (const char* group : {"", "negative"}) {
    for (const auto& e : std::filesystem::directory_iterator(dir / group)) {
      if (std::filesystem::exists(e.path() / "wallet.csv")) cases.push_back(e.path());
    }
  }
  std::sort(cases.begin(), cases.end());
  for (const auto& c : cases) {
    const auto rel = std::filesystem::relative(c, testing::TestDataDir());
    out.push_back({rel.string(),
                   testing::ReadTestShares(rel / "shares.txt"),
                   testing::ReadTestFile(rel / "wallet.csv"),
                   {1, 2, 7}});
  }
  return out;
}

// Counts the core's calls and keeps the longest wallet text one was given;
// the runner calls it from several threads.
std::atomic<int> g_core_calls{0};
std::atomic<std::size_t> g_longest_csv{0};
char* CountingRecover(const char* a, const char* b, const char* c, const char* csv) {
  g_core_calls.fetch_add(1);
  const std::size_t n = std::strlen(csv);
  std::size_t longest = g_longest_csv.load();
  while (n > longest && !g_longest_csv.compare_exchange_weak(longest, n)) {
  }
  return ::Recover(a, b, c, csv);
}

// Runs every wallet whole and in chunks of each of its sizes, fixed and
// shrinking; a failing one also with a control that shows progress and could
// stop (so that the one-call answer comes through its own thread).
// Returns how many of them recovered.
std::size_t ExpectChunkedAsWhole(const std::vector<Wallet>& wallets) {
  const std::atomic<bool> never{false};
  RunControl watching;
  watching.cancel = &never;
  watching.progress = [](std::size_t, std::size_t) {};
  const CoreBridge core(LinkedCoreApi());
  const CoreBridge counted(CoreApi{&CountingRecover, &::Version});
  std::size_t recovered = 0;
  for (const Wallet& w : wallets) {
    const Outcome whole = core.Recover(w.shares[0], w.shares[1], w.shares[2], w.csv);
    const auto* result = std::get_if<RecoverResult>(&whole);
    if (result != nullptr && result->ok) ++recovered;
    for (std::size_t per_chunk : w.chunk_sizes) {
      // Chunks of per_chunk records, then chunks of per_chunk down to a seventh of it.
      for (std::size_t smallest :
           std::set<std::size_t>{per_chunk, std::max<std::size_t>(1, per_chunk / 7)}) {
        for (const RunControl* control :
             {static_cast<const RunControl*>(nullptr), static_cast<const RunControl*>(&watching)}) {
          // The control changes the path only where the one call answers.
          if (control != nullptr && result != nullptr && result->ok) continue;
          g_core_calls = 0;
          g_longest_csv = 0;
          const Outcome chunked =
              RecoverInChunks(counted, w.shares[0], w.shares[1], w.shares[2], w.csv,
                              SmallChunks(per_chunk, 3, smallest), control);
          const std::string label =
              w.label + ", chunks of " + std::to_string(per_chunk) +
              (smallest == per_chunk ? "" : " down to " + std::to_string(smallest)) +
              (control == nullptr ? "" : ", watched");
          ExpectSame(chunked, whole, label);
          // A success comes from the chunks alone, not from a whole run behind them.
          if (result != nullptr && result->ok && g_core_calls > 1) {
            EXPECT_LT(g_longest_csv.load(), w.csv.size()) << label;
          }
        }
      }
    }
  }
  return recovered;
}

TEST(ChunkedRecover, GivesTheBytesOfOneCoreCall) {
  std::vector<Wallet> wallets = FixtureWallets();
  ASSERT_GE(wallets.size(), 40u);  // the fixtures are there
  const std::size_t fixtures = wallets.size();
  for (auto& w : GeneratedWallets()) wallets.push_back(std::move(w));
  // Both outcomes are well represented: 3 + 9 of the fixtures and 7 of the
  // generated wallets recover, the others fail.
  EXPECT_EQ(ExpectChunkedAsWhole(wallets), 19u)
      << "of " << fixtures << " fixtures and " << wallets.size() - fixtures << " generated";
}

// The benchmark's large wallet, in chunks of a size with many boundaries; on
// its own, so the sanitizer runs can leave it out.
TEST(ChunkedRecover, GivesTheBytesOfOneCoreCallOnTheLargeBenchWallet) {
  std::vector<Wallet> wallets(1);
  wallets[0] = {"the 100000-record bench wallet", Shares(), MakeWallet(100000, 2), {997}};
  EXPECT_EQ(ExpectChunkedAsWhole(wallets), 1u);
}

TEST(ChunkedRecover, ReportsProgressOnItsOwnThreadUpToEveryRecord) {
  const CoreBridge core(CoreApi{&CountingRecover, &::Version});
  const auto shares = Shares();
  const auto v = Views(shares);
  const std::string csv = MakeWallet(200, 5);
  std::vector<std::pair<std::size_t, std::size_t>> seen;
  const auto caller = std::this_thread::get_id();
  bool on_caller = true;
  RunControl control;
  control.progress = [&](std::size_t done, std::size_t total) {
    on_caller = on_caller && std::this_thread::get_id() == caller;
    seen.emplace_back(done, total);
  };
  g_core_calls = 0;
  const Outcome out = RecoverInChunks(core, v[0], v[1], v[2], csv, SmallChunks(10), &control);
  ASSERT_TRUE(std::holds_alternative<RecoverResult>(out));
  EXPECT_TRUE(std::get<RecoverResult>(out).ok);
  EXPECT_EQ(g_core_calls.load(), 20);
  EXPECT_TRUE(on_caller);
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), std::make_pair(std::size_t{0}, std::size_t{200}));
  EXPECT_EQ(seen.back(), std::make_pair(std::size_t{200}, std::size_t{200}));
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_LT(seen[i - 1].first, seen[i].first);
    EXPECT_EQ(seen[i].first % 10, 0u);
  }
}

// A callback that throws (out of memory in a page's counter) must reach the
// caller once the pool's threads have ended, not end the process.
TEST(ChunkedRecover, ThrowsWhatTheProgressCallbackThrewAfterThePoolEnds) {
  const CoreBridge core(LinkedCoreApi());
  const auto shares = Shares();
  const auto v = Views(shares);
  const std::string csv = MakeWallet(200, 5);
  for (const std::size_t throw_at : {std::size_t{0}, std::size_t{50}}) {
    RunControl control;
    control.progress = [throw_at](std::size_t done, std::size_t) {
      if (done >= throw_at) throw std::runtime_error("counter");
    };
    EXPECT_THROW(RecoverInChunks(core, v[0], v[1], v[2], csv, SmallChunks(10), &control),
                 std::runtime_error)
        << "thrown at " << throw_at << " records done";
  }
}

TEST(ChunkedRecover, StopsBetweenChunks) {
  const CoreBridge core(CoreApi{&CountingRecover, &::Version});
  const auto shares = Shares();
  const auto v = Views(shares);
  const std::string csv = MakeWallet(300, 6);
  struct Case {
    const char* label;
    std::size_t stop_after;  // records done when the flag is set; 0: before the run
  };
  for (const Case& c : {Case{"set before the run", 0}, Case{"set during the run", 30}}) {
    std::atomic<bool> cancel{c.stop_after == 0};
    std::size_t done_at_stop = 0;
    RunControl control;
    control.cancel = &cancel;
    control.progress = [&](std::size_t done, std::size_t) {
      if (done >= c.stop_after && !cancel) {
        done_at_stop = done;
        cancel = true;
      }
    };
    g_core_calls = 0;
    const Outcome out = RecoverInChunks(core, v[0], v[1], v[2], csv, SmallChunks(10, 2), &control);
    ASSERT_TRUE(std::holds_alternative<SecureString>(out)) << c.label;
    EXPECT_EQ(std::get<SecureString>(out), kRunCancelled) << c.label;
    // The chunks done and those under way (two threads) when the flag was
    // set, and no whole run: far from the file's 30 chunks.
    EXPECT_LE(g_core_calls.load(), static_cast<int>(done_at_stop / 10 + 2)) << c.label;
  }
}

TEST(ChunkedRecover, RunsASmallFileAsOneCall) {
  const CoreBridge core(CoreApi{&CountingRecover, &::Version});
  const auto shares = Shares();
  const auto v = Views(shares);
  const std::string csv = MakeWallet(100, 7);
  bool reported = false;
  RunControl control;
  control.progress = [&](std::size_t, std::size_t) { reported = true; };
  g_core_calls = 0;
  const Outcome out = RecoverInChunks(core, v[0], v[1], v[2], csv, ChunkSettings{}, &control);
  ASSERT_TRUE(std::holds_alternative<RecoverResult>(out));
  EXPECT_TRUE(std::get<RecoverResult>(out).ok);
  EXPECT_EQ(g_core_calls.load(), 1);
  EXPECT_FALSE(reported);
}

// Whether two outcomes are the same bytes (for a child, where gtest's checks
// do not reach the parent).
bool Same(const Outcome& a, const Outcome& b) {
  if (a.index() != b.index()) return false;
  if (const auto* error = std::get_if<SecureString>(&a)) return *error == std::get<SecureString>(b);
  const auto& x = std::get<RecoverResult>(a);
  const auto& y = std::get<RecoverResult>(b);
  return x.ok == y.ok && x.data == y.data && x.msg == y.msg && x.log_msg == y.log_msg;
}

// A generated wallet whose last record's address is not its key's: every
// chunk but the last recovers, and the answer is the one call's failure.
std::string WalletWithBadLastRecord(std::size_t records, std::uint64_t seed) {
  auto l = Lines(MakeWallet(records, seed));
  std::string address(Field(l.back(), 4));
  address.back() = address.back() == 'a' ? 'b' : 'a';
  l.back() = WithField(l.back(), 4, address);
  return Join(l, "\n");
}

// A core whose call on a text of g_gated_size bytes (the whole wallet) waits
// until the test opens the gate: a one-call run as long as the test needs.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t gated_size = 0;
  bool started = false;  // the gated call has begun
  bool open = false;
  bool text_intact = false;  // the gated call still read its text whole after the gate
};
Gate g_gate;
char* GatedRecover(const char* a, const char* b, const char* c, const char* csv) {
  const std::string_view text(csv);
  std::unique_lock<std::mutex> hold(g_gate.mutex);
  if (text.size() == g_gate.gated_size) {
    const std::string before(text);
    g_gate.started = true;
    g_gate.changed.notify_all();
    g_gate.changed.wait(hold, [] { return g_gate.open; });
    g_gate.text_intact = std::string_view(csv) == before;
  }
  hold.unlock();
  return ::Recover(a, b, c, csv);
}

// Waits for the gated call to begin; false after a guard of 60 s.
bool GatedCallStarted() {
  std::unique_lock<std::mutex> hold(g_gate.mutex);
  return g_gate.changed.wait_for(hold, std::chrono::seconds(60), [] { return g_gate.started; });
}

TEST(ChunkedRecover, StopsDuringTheOneCallOnTheWholeText) {
  const CoreBridge core(CoreApi{&GatedRecover, &::Version});
  const auto shares = Shares();
  const auto v = Views(shares);
  struct Case {
    const char* label;
    std::string csv;
    bool counts;  // the text is cut, so the count goes on during the one call
  };
  const Case cases[] = {
      {"a wrong address in the last record", WalletWithBadLastRecord(300, 6), true},
      {"an unterminated quote at the end", MakeWallet(300, 8) + "\"open,a,b,c,d,e\n", false},
  };
  for (const Case& c : cases) {
    std::string csv = c.csv;
    {
      const std::lock_guard<std::mutex> hold(g_gate.mutex);
      g_gate.gated_size = csv.size();
      g_gate.started = g_gate.open = g_gate.text_intact = false;
    }
    std::atomic<bool> cancel{false};
    std::vector<std::size_t> seen;
    std::size_t before_call = 0;  // the count when the one call began
    RunControl control;
    control.cancel = &cancel;
    control.progress = [&](std::size_t done, std::size_t total) {
      EXPECT_EQ(total, 300u) << c.label;
      if (!seen.empty()) {
        EXPECT_GT(done, seen.back()) << c.label;
      }
      seen.push_back(done);
      const std::lock_guard<std::mutex> hold(g_gate.mutex);
      if (!g_gate.started) {
        before_call = done;
      } else if (done > before_call) {
        cancel = true;  // the count went on during the one call
      }
    };
    // Without a count to go on, the stop comes from another thread.
    std::thread stopper([&] {
      if (!c.counts && GatedCallStarted()) cancel = true;
    });
    const Outcome out = RecoverInChunks(core, v[0], v[1], v[2], csv, SmallChunks(10, 2), &control);
    stopper.join();
    ASSERT_TRUE(std::holds_alternative<SecureString>(out)) << c.label;
    EXPECT_EQ(std::get<SecureString>(out), kRunCancelled) << c.label;
    EXPECT_TRUE(GatedCallStarted()) << c.label;
    EXPECT_EQ(!seen.empty(), c.counts) << c.label;
    // The run did not wait for the call, which is still at the gate; the
    // caller may now free its text: the call reads its own copy.
    EXPECT_TRUE(LeftCallsRunning()) << c.label;
    std::fill(csv.begin(), csv.end(), 'x');
    {
      const std::lock_guard<std::mutex> hold(g_gate.mutex);
      g_gate.open = true;
    }
    g_gate.changed.notify_all();
    WaitForLeftCalls();
    EXPECT_FALSE(LeftCallsRunning()) << c.label;
    EXPECT_TRUE(g_gate.text_intact) << c.label;
  }
}

// In a child whose user may run only `spare` more threads (RLIMIT_NPROC; as
// root the child first becomes a user with no other process, since the limit
// does not bind root), runs the wallet on a pool of 4 and returns whether the
// child ended normally with the one call's answer.
::testing::AssertionResult SameUnderThreadLimit(const std::string& csv, std::size_t spare) {
  const auto shares = Shares();
  const auto v = Views(shares);
  const CoreBridge core(LinkedCoreApi());
  const Outcome whole = core.Recover(v[0], v[1], v[2], csv);
  int fds[2];
  if (::pipe(fds) != 0) return ::testing::AssertionFailure() << "no pipe";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    const rlim_t limit = 1 + spare;
    const rlimit nproc{limit, limit};
    bool ready = ::setrlimit(RLIMIT_NPROC, &nproc) == 0;
    if (::geteuid() == 0) {
      const uid_t unused = 40000 + static_cast<uid_t>(::getpid() % 20000);
      ready = ready && ::setresgid(unused, unused, unused) == 0 &&
              ::setresuid(unused, unused, unused) == 0;
    }
    char answer = 'l';
    if (ready) {
      try {
        const std::atomic<bool> never{false};
        RunControl control;
        control.cancel = &never;
        control.progress = [](std::size_t, std::size_t) {};
        const Outcome chunked =
            RecoverInChunks(core, v[0], v[1], v[2], csv, SmallChunks(7, 4), &control);
        answer = Same(chunked, whole) ? 'y' : 'd';
      } catch (...) {
        answer = 'e';
      }
    }
    (void)!::write(fds[1], &answer, 1);
    ::_exit(0);
  }
  ::close(fds[1]);
  char answer = 0;
  const bool read = ::read(fds[0], &answer, 1) == 1;
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return ::testing::AssertionFailure() << "child status " << status;
  }
  if (!read || answer != 'y') {
    return ::testing::AssertionFailure()
           << "child answer '" << answer << "' (d: differs, e: threw, l: limit not set)";
  }
  return ::testing::AssertionSuccess();
}

TEST(ChunkedRecover, RunsOnTheThreadsThatStartUnderAProcessLimit) {
  const std::string good = MakeWallet(60, 3);
  const std::string bad = WalletWithBadLastRecord(60, 4);
  // Only root can give the child a user of its own, so that a limit above
  // one leaves a known number of threads.
  std::vector<std::size_t> spares = {0};
  if (::geteuid() == 0) spares = {0, 2};
  for (std::size_t spare : spares) {
    EXPECT_TRUE(SameUnderThreadLimit(good, spare))
        << "a wallet that recovers, " << spare << " threads to spare";
    EXPECT_TRUE(SameUnderThreadLimit(bad, spare))
        << "a failing last record, " << spare << " threads to spare";
  }
}

}  // namespace
}  // namespace kestrune::shell
