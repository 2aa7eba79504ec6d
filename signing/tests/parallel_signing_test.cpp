// Signing on many threads: the output is the same bytes, in the same order,
// whatever the thread count; each index of the work is done once; progress
// and a sink that stops are honoured between rounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "shared/parallel.h"
#include "testing/synthetic_batch.h"

namespace kestrune::signing {
namespace {

// Exercises the index splitter alone, then whole-batch signing on a batch large enough for several
// rounds. The signing tests take the fixture's batch text through PrepareBatch with its keys, then
// hand the PreparedBatch to SignBatch, either for the output as one string or through a sink. The
// single-threaded output is the reference for the other thread counts. Results come back as a
// value or a Refused, so IsRefused is asserted before std::get takes the value out.
TEST(ParallelTest, EveryIndexOnceAndTheFirstExceptionComesBack) {
  for (const std::size_t threads : {1u, 2u, 8u}) {
    for (const std::size_t count : {0u, 1u, 5u, 1000u}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(count) + " indices");
      // Atomic counters let an index handed to two threads show up as a count of 2 instead of a
      // data race.
      std::vector<std::atomic<int>> done(count);
      ForEachIndexInParallel(count, threads, [&](std::size_t i) { ++done[i]; });
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(done[i].load(), 1) << "index " << i;
    }
    EXPECT_THROW(ForEachIndexInParallel(100, threads,
                                        [](std::size_t i) {
                                          if (i == 3) throw std::runtime_error("index 3");
                                        }),
                 std::runtime_error);
  }
}

// Over one round of lines (a thread takes 256 of them), with a PSBT large
// enough to be signed alone, its inputs spread over the threads, between.
class ParallelSigningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    made_ = synthetic::MakeKeys(7, "parallel signing test key");
    for (std::size_t i = 0; i < 700; ++i) {
      // The seven keys take turns: i = 400 signs with key 1, since 400 = 57 * 7 + 1.
      batch_ += synthetic::EvmLine(made_.evmAddresses[i % 7],
                                   synthetic::UnsignedTransfer(static_cast<std::uint32_t>(i)));
      // The PSBT lands after 401 transfers and before the other 299, which makes 701 lines in all.
      if (i == 400)
        batch_ += synthetic::PsbtLine(synthetic::ManyInputPsbt(made_.btcKeys, 70, 5000));
    }
    keys_ = std::get<RecoveredKeys>(ReadRecoveredKeys(made_.keyFile));
  }
  synthetic::Keys made_;
  std::string batch_;
  RecoveredKeys keys_;
};

TEST_F(ParallelSigningTest, OutputIsTheSameOnAnyNumberOfThreads) {
  const auto prepared = PrepareBatch(batch_, keys_, {});
  ASSERT_FALSE(IsRefused(prepared)) << std::get<Refused>(prepared).reason;
  const PreparedBatch& batch = std::get<PreparedBatch>(prepared);
  ASSERT_EQ(batch.size(), 701u);
  const auto one = SignBatch(batch, SignSettings{.threads = 1, .progress = {}});
  ASSERT_FALSE(IsRefused(one)) << std::get<Refused>(one).reason;
  const std::string& expected = std::get<std::string>(one);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 701);
  EXPECT_NE(expected.find("\"txid\""), std::string::npos) << "every input of the PSBT is signed";
  for (const std::size_t threads : {2u, 3u, 16u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    const auto many = SignBatch(batch, SignSettings{.threads = threads, .progress = {}});
    ASSERT_FALSE(IsRefused(many)) << std::get<Refused>(many).reason;
    // Compared with == inside EXPECT_TRUE, so a mismatch prints the short message and not two
    // whole outputs.
    EXPECT_TRUE(std::get<std::string>(many) == expected) << "the output differs";
  }
}

TEST_F(ParallelSigningTest, ProgressRisesToTheEndAndAStoppedSinkGetsNoMore) {
  const auto prepared = PrepareBatch(batch_, keys_, {});
  ASSERT_FALSE(IsRefused(prepared));
  const PreparedBatch& batch = std::get<PreparedBatch>(prepared);
  std::vector<std::size_t> seen;
  const auto signedBatch = SignBatch(
      batch, SignSettings{.threads = 2, .progress = [&](std::size_t done, std::size_t total) {
                            EXPECT_EQ(total, batch.size());
                            seen.push_back(done);
                          }});
  ASSERT_FALSE(IsRefused(signedBatch));
  // Three calls mean at least two rounds and the end; a batch that fitted one round would not test
  // progress between rounds.
  ASSERT_GE(seen.size(), 3u) << "before each round and at the end";
  EXPECT_EQ(seen.front(), 0u);
  EXPECT_EQ(seen.back(), batch.size());
  // Looks for a neighbouring pair whose left count is not below its right one, so a repeated count
  // fails as well as a falling one.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end(), std::greater_equal<>()), seen.end())
      << "each count is higher than the one before";

  std::size_t calls = 0;
  // The sink answers false to its first call (1 > 1) and would answer true to a second, so going
  // on after the stop would show in the count.
  const auto refused = SignBatch(
      batch, [&calls](std::string_view) { return ++calls > 1; },
      SignSettings{.threads = 2, .progress = {}});
  EXPECT_FALSE(refused);
  EXPECT_EQ(calls, 1u) << "the sink said stop on its first call";
}

}  // namespace
}  // namespace kestrune::signing
