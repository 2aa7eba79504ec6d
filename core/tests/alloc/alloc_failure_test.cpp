// Running out of memory inside Recover: every allocation, one after another,
// is made to fail (once, or from then on), and Recover must still answer
// with an envelope, never abort. This binary brings its own malloc, so it is
// built without the sanitizers.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/testing/testdata.h"
#include "derr/spare_buffer.h"
#include "kestrune_core.h"
#include "manager/big.h"

// glibc's own allocator under its exported names.
extern "C" void* __libc_malloc(std::size_t);               // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_calloc(std::size_t, std::size_t);  // NOLINT(bugprone-reserved-identifier)
extern "C" void* __libc_realloc(void*, std::size_t);       // NOLINT(bugprone-reserved-identifier)

namespace {

// Allocations are counted while armed; those numbered from kFailAt on (or
// only kFailAt itself, when failOnce) answer null.
std::atomic<bool> gArmed{false};
std::atomic<long> gCount{0};
long gFailAt = 0;
bool gFailOnce = false;

bool ShouldFail() {
  if (!gArmed.load(std::memory_order_relaxed)) return false;
  const long n = gCount.fetch_add(1, std::memory_order_relaxed);
  return gFailOnce ? n == gFailAt : n >= gFailAt;
}

}  // namespace

extern "C" void* malloc(std::size_t n) { return ShouldFail() ? nullptr : __libc_malloc(n); }
extern "C" void* calloc(std::size_t k, std::size_t n) {
  return ShouldFail() ? nullptr : __libc_calloc(k, n);
}
extern "C" void* realloc(void* p, std::size_t n) {
  return ShouldFail() ? nullptr : __libc_realloc(p, n);
}

namespace {

using kestrune::testing::ReadTestFile;
using kestrune::testing::ReadTestShares;

struct Input {
  std::array<kestrune::SecureString, 3> shares;
  std::string wallet, expected;
};

// A small wallet with records on both curves.
Input SmallCase() {
  const std::string dir = "fixtures/negative/ok-path-literals/";
  Input in{ReadTestShares(dir + "shares.txt"), ReadTestFile(dir + "wallet.csv"),
           ReadTestFile(dir + "expected-envelope.json")};
  while (!in.expected.empty() && in.expected.back() == '\n') in.expected.pop_back();
  return in;
}

// Runs Recover with allocations failing from (or only at) failAt; returns
// its answer, or "(null)". Afterwards lets the core set its spare aside.
std::string RecoverFailingAt(const Input& in, long failAt, bool once, long* allocations) {
  gFailAt = failAt;
  gFailOnce = once;
  gCount = 0;
  gArmed = true;
  char* out =
      Recover(in.shares[0].c_str(), in.shares[1].c_str(), in.shares[2].c_str(), in.wallet.c_str());
  gArmed = false;
  *allocations = gCount;
  std::string answer = out == nullptr ? "(null)" : out;
  std::free(out);
  std::free(Recover(nullptr, nullptr, nullptr, nullptr));
  return answer;
}

// The answers allowed when memory runs out: the out-of-memory envelope, also
// as the share combination reports it.
bool IsOutOfMemoryAnswer(const std::string& answer) {
  const std::string kCombination =
      R"({"data":"","log_msg":"merge sk error:std::bad_alloc","msg":"恢复失败，请检测助记词或恢复文件是否正确","ok":false})";
  return answer == kestrune::derr::kOutOfMemoryEnvelope || answer == kCombination;
}

TEST(AllocationFailureTest, EveryFailingAllocationGivesAnEnvelope) {
  const Input in = SmallCase();
  long total = 0;
  ASSERT_EQ(RecoverFailingAt(in, -1, true, &total), in.expected);
  ASSERT_GT(total, 0);
  for (const bool once : {true, false}) {
    bool ranOut = false;
    for (long at = 0; at < total; ++at) {
      long used = 0;
      const std::string answer = RecoverFailingAt(in, at, once, &used);
      // The right keys are also a right answer: the core may do without the
      // failed block (a spare, or one only the first call needed).
      if (IsOutOfMemoryAnswer(answer)) {
        ranOut = true;
      } else if (answer != in.expected) {
        ADD_FAILURE() << (once ? "only" : "from") << " allocation " << at << " of " << total << ": "
                      << answer.substr(0, 200);
      }
    }
    EXPECT_TRUE(ranOut) << "no failing allocation reached the core";
  }
}

TEST(AllocationFailureTest, VersionAnswersFromItsSpare) {
  std::free(Version());  // the core's first call sets its spares aside
  gFailAt = 0;
  gFailOnce = false;
  gCount = 0;
  gArmed = true;
  char* v = Version();
  gArmed = false;
  ASSERT_NE(v, nullptr);
  EXPECT_STREQ(v, "v0.1.3.1");
  std::free(v);
  std::free(Version());  // sets the spare aside again
}

// The core sets itself up on its first call, spares first. When memory is
// gone before even that, there is nothing to answer with: the call returns
// null, and does not abort. Each case runs in a fresh process.
TEST(AllocationFailureTest, FirstCallWithoutAnyMemoryAnswersNull) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto firstCall = [](bool recover) {
    gFailAt = 0;
    gFailOnce = false;
    gArmed = true;
    char* out = recover ? Recover(nullptr, nullptr, nullptr, nullptr) : Version();
    gArmed = false;
    std::_Exit(out == nullptr ? 0 : 1);
  };
  EXPECT_EXIT(firstCall(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(firstCall(true), ::testing::ExitedWithCode(0), "");
}

// Internals called without the set-up fail loudly rather than run with
// GMP's unwiped memory.
TEST(InitTest, InternalsBeforeSetUpAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::uint8_t one[] = {1};
  EXPECT_DEATH(kestrune::manager::ScalarFromBytes(one), "internals called before InitCore");
  EXPECT_DEATH(kestrune::manager::SecpOrder(), "internals called before InitCore");
}

}  // namespace
