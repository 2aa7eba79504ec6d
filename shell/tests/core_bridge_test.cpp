// The bridge between the commands and the core's C interface.
#include "bridge/core_bridge.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_core.h"

namespace kestrune::shell {
namespace {

using testing::FakeCore;
using namespace std::string_literals;

class CoreBridgeTest : public ::testing::Test {
 protected:
  // The double keeps its answers and recorded calls in static members, which outlive a test, so
  // each test must begin with a reset.
  void SetUp() override { FakeCore::Reset(); }
  CoreBridge bridge_{FakeCore::Api()};

  std::string ErrorOf(std::string_view s1, std::string_view s2, std::string_view s3,
                      std::string_view csv) {
    auto r = bridge_.Recover(s1, s2, s3, csv);
    // Returns a marker text on success, so that a missing error shows as a plain mismatch instead
    // of an exception from std::get.
    if (!std::holds_alternative<SecureString>(r)) return "<no error>";
    return std::string(std::get<SecureString>(r));
  }
};

TEST_F(CoreBridgeTest, NulByteIsReportedForTheFirstFaultyArgumentOnly) {
  struct Case {
    std::string s1, s2, s3, csv, error;
  };
  // The s suffix keeps the NUL bytes, where a plain literal would end at the first one. Positions
  // count bytes from zero: "row1\nrow2" fills 0 to 8, so its NUL is at 9. In the second case both
  // s2 and csv hold a NUL, and only s2 is named.
  const Case cases[] = {
      {"abcde\0fg"s, "b", "c", "d",
       "转换助记词1失败: nul byte found in provided data at position: 5"},
      {"a", "b\0"s, "c", "d\0"s, "转换助记词2失败: nul byte found in provided data at position: 1"},
      {"a", "b", "\0"s, "d", "转换助记词3失败: nul byte found in provided data at position: 0"},
      {"a", "b", "c", "row1\nrow2\0"s,
       "转换CSV文件失败: nul byte found in provided data at position: 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ErrorOf(c.s1, c.s2, c.s3, c.csv), c.error);
  }
  EXPECT_TRUE(FakeCore::recover_calls.empty()) << "the core must not be called";
}

TEST_F(CoreBridgeTest, TextsReachTheCoreUnchangedInOrder) {
  // Blank texts pass here: refusing them is the work of the recover command, not of the bridge.
  bridge_.Recover("", " \n", "  words  ", "h1,h2\r\n");
  ASSERT_EQ(FakeCore::recover_calls.size(), 1u);
  EXPECT_EQ(FakeCore::recover_calls[0],
            (std::vector<std::string>{"", " \n", "  words  ", "h1,h2\r\n"}));
}

TEST_F(CoreBridgeTest, CoreFailureIsAResultNotABridgeError) {
  FakeCore::recover_answer =
      R"({"data":"","log_msg":"read recover csv error:EOF","msg":"读取恢复文件失败","ok":false})";
  auto r = bridge_.Recover("a", "b", "c", "d");
  // `ok` false arrives as a RecoverResult; the error alternative is kept for calls that gave no
  // readable result.
  ASSERT_TRUE(std::holds_alternative<RecoverResult>(r));
  const auto& result = std::get<RecoverResult>(r);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(std::string(result.data), "");
  EXPECT_EQ(std::string(result.msg), "读取恢复文件失败");
  EXPECT_EQ(std::string(result.log_msg), "read recover csv error:EOF");
}

TEST_F(CoreBridgeTest, NullAnswerGivesTheNullPointerError) {
  FakeCore::recover_answer.reset();
  EXPECT_EQ(ErrorOf("a", "b", "c", "d"), "恢复私钥失败：返回空指针");
}

TEST_F(CoreBridgeTest, UnparsableAnswerGivesDescriptionAndWholeResponse) {
  const std::string response = R"({"data":"","log_msg":"x","ok":false})";
  FakeCore::recover_answer = response;
  const std::string error = ErrorOf("a", "b", "c", "d");
  const std::string prefix = "解析恢复结果失败: ";
  const std::string joiner = "，原始响应: ";
  // rfind with position 0 matches only at the start of the text. It is an ASSERT because the
  // substr calls below count from the prefix.
  ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
  const auto join = error.find(joiner);
  ASSERT_NE(join, std::string::npos) << error;
  // Cuts out the part between prefix and joiner, so the description is searched without the raw
  // response that follows it.
  EXPECT_NE(error.substr(prefix.size(), join - prefix.size()).find("missing key `msg`"),
            std::string::npos);
  EXPECT_EQ(error.substr(join + joiner.size()), response);
}

TEST_F(CoreBridgeTest, IllFormedUtf8BecomesReplacementCharacter) {
  // A lone continuation byte inside data, a truncated sequence inside msg.
  FakeCore::recover_answer = "{\"data\":\"a\x80z\",\"msg\":\"\xE4\xB8\",\"ok\":true}";
  auto r = bridge_.Recover("a", "b", "c", "d");
  ASSERT_TRUE(std::holds_alternative<RecoverResult>(r));
  // One lone byte gives one replacement character, and the two bytes of the truncated sequence E4
  // B8 also give one together, not two.
  EXPECT_EQ(std::string(std::get<RecoverResult>(r).data), "a\xEF\xBF\xBDz");
  EXPECT_EQ(std::string(std::get<RecoverResult>(r).msg), "\xEF\xBF\xBD");
}

TEST_F(CoreBridgeTest, IllFormedUtf8IsReplacedInTheRawResponseToo) {
  // FF is replaced and the brace after it kept, so the error itself is well-formed UTF-8 and can
  // travel in an answer.
  FakeCore::recover_answer = "\xFF{";
  const std::string error = ErrorOf("a", "b", "c", "d");
  EXPECT_TRUE(error.ends_with("，原始响应: \xEF\xBF\xBD{")) << error;
}

TEST_F(CoreBridgeTest, VersionText) {
  EXPECT_EQ(std::string(bridge_.Version()), "v0.0.0-test");
  // C3 opens a two-byte sequence that never ends, so it turns into one U+FFFD.
  FakeCore::version_answer = "v1\xC3";
  EXPECT_EQ(std::string(bridge_.Version()), "v1\xEF\xBF\xBD");
  FakeCore::version_answer.reset();
  EXPECT_EQ(std::string(bridge_.Version()), "");
}

TEST(LinkedCoreTest, VersionComesFromTheLinkedLibrary) {
  // Uses the real library instead of the double. Its version text isn't fixed, so the test asks
  // only that there is one.
  const CoreBridge bridge(LinkedCoreApi());
  EXPECT_FALSE(bridge.Version().empty());
}

}  // namespace
}  // namespace kestrune::shell
