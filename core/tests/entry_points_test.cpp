// The C entry points' contract: no exception leaves them, and the answer
// set aside for running out of memory is the envelope of that failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>

#include "derr/envelope.h"
#include "derr/spare_buffer.h"
#include "kestrune_core.h"

// core/tests/c_caller.c
extern "C" char* VersionCalledFromC(void);

namespace kestrune::derr {
namespace {

// The noexcept operator is answered at compile time and calls nothing, so the null arguments are
// never used. Dropping noexcept from either declaration stops the build.
static_assert(noexcept(Recover(nullptr, nullptr, nullptr, nullptr)));
static_assert(noexcept(Version()));

TEST(EntryPointsTest, CallableFromC) {
  // The caller owns both texts and releases them with free, as a C caller would.
  const std::unique_ptr<char, decltype(&std::free)> fromC(VersionCalledFromC(), &std::free);
  const std::unique_ptr<char, decltype(&std::free)> fromCpp(Version(), &std::free);
  ASSERT_NE(fromC, nullptr);
  ASSERT_NE(fromCpp, nullptr);
  EXPECT_STREQ(fromC.get(), fromCpp.get());
}

TEST(EntryPointsTest, OutOfMemoryEnvelopeIsTheFailureOfBadAlloc) {
  // Builds the envelope the ordinary way, so a change to its format or to the generic message that
  // misses the constant fails here.
  EXPECT_EQ(std::string(EnvelopeText("", Error::Lower(std::bad_alloc().what()))),
            kOutOfMemoryEnvelope);
}

TEST(EntryPointsTest, OutOfMemoryEnvelopeKeepsItsBytes) {
  EXPECT_EQ(
      kOutOfMemoryEnvelope,
      R"({"data":"","log_msg":"std::bad_alloc","msg":"恢复失败，请检测助记词或恢复文件是否正确","ok":false})");
  const auto parsed = nlohmann::json::parse(kOutOfMemoryEnvelope);
  // Compares values whatever the key order, and ties msg to kGenericFailureMsg.
  EXPECT_EQ(parsed, (nlohmann::json{{"data", ""},
                                    {"log_msg", "std::bad_alloc"},
                                    {"msg", std::string(kGenericFailureMsg)},
                                    {"ok", false}}));
}

TEST(EntryPointsTest, SpareBufferHandsOutItsTextOnce) {
  SpareBuffer spare("spare text");
  // A new buffer holds no block until the first Refill.
  EXPECT_EQ(spare.Take(), nullptr);
  spare.Refill();
  spare.Refill();  // one block at a time
  char* block = spare.Take();
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(block, "spare text");
  // Take hands the block over to its caller, leaving the buffer empty until another Refill.
  std::free(block);
  EXPECT_EQ(spare.Take(), nullptr);
}

}  // namespace
}  // namespace kestrune::derr
