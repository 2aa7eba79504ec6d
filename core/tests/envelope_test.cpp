// The error model and the result envelope.
#include "derr/envelope.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "common/testing/testdata.h"
#include "derr/err.h"

namespace kestrune::derr {
namespace {

using testing::Base64Decode;
using testing::ReadTestJson;

// Checks the exact JSON bytes that results and errors turn into, and which messages survive when
// errors are wrapped. The envelope tests run data and errors through the encoders and compare
// whole texts; the error tests build Error values, wrap them and read Msg and LogMsg back through
// FirstErr. SecureString results are copied into plain strings here so that they can be compared
// and printed.
std::string Str(const SecureString& s) { return std::string(s.begin(), s.end()); }

TEST(EnvelopeTest, CorpusGivesExactBytes) {
  const auto cases = ReadTestJson("corpora/envelope.json");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c["id"].get<std::string>());
    const auto& in = c["input"];
    const bool ok = in["ok"].get<bool>();
    // Base64 can carry bytes that a JSON string cannot, such as invalid UTF-8.
    const std::string data = Base64Decode(in["data"].get<std::string>());
    const std::string msg = Base64Decode(in["msg"].get<std::string>());
    const std::string log_msg = Base64Decode(in["log_msg"].get<std::string>());
    const std::string expected = Base64Decode(c["expected"]["text_b64"].get<std::string>());
    EXPECT_EQ(Str(EncodeEnvelope(data, log_msg, msg, ok)), expected);
    // Only a failure without data can also be written as an Error, so these cases must give the
    // same bytes by both routes. Note the argument order: MakeErr takes msg first, EncodeEnvelope
    // takes log_msg first.
    if (!ok && data.empty()) {
      EXPECT_EQ(Str(EnvelopeText("", MakeErr(msg, log_msg))), expected);
    }
  }
}

TEST(EnvelopeTest, CBufferIsNulTerminatedCopy) {
  // No error gives ok true and two empty messages. The line feed comes out as a backslash and an
  // n.
  char* buf = resultToCChar("a\nb", std::nullopt);
  EXPECT_STREQ(buf, R"({"data":"a\nb","log_msg":"","msg":"","ok":true})");
  std::free(buf);
}

TEST(EnvelopeTest, LowerLayerErrorGetsGenericMessageAndUnprefixedText) {
  const Error lower = Error::Lower("boom");
  EXPECT_EQ(Str(EnvelopeText("", lower)), R"({"data":"","log_msg":"boom","msg":")" +
                                              std::string(kGenericFailureMsg) + R"(","ok":false})");
}

TEST(ErrTest, TextFormIsJsonInFieldOrder) {
  EXPECT_EQ(MakeErr("a", "b").Text(), R"({"msg":"a","log_msg":"b"})");
  EXPECT_EQ(MakeErr("<&>", "\"\\\t").Text(), R"({"msg":"\u003c\u0026\u003e","log_msg":"\"\\\t"})");
}

TEST(ErrTest, WrapAccumulatesContextsAndKeepsInnermostMsg) {
  const Error inner = ErrDerivationPath("invalid int path");
  // Each Wrap puts its context and a colon before LogMsg, so the latest context stands first; Msg
  // stays that of the inner error.
  const Error once = Wrap(inner, "recover address A failed");
  const Error twice = Wrap(once, "outer");
  ASSERT_NE(twice.FirstErr(), nullptr);
  EXPECT_EQ(twice.FirstErr()->Msg, "派生路径错误，请检测恢复文件是否正确");
  EXPECT_EQ(twice.FirstErr()->LogMsg,
            "outer: recover address A failed: DerivationPath error:invalid int path");
}

TEST(ErrTest, WrapOfLowerLayerErrorUsesGenericMessage) {
  // A lower-layer error has no user message of its own, so Wrap supplies the generic one and keeps
  // the text for the log.
  const Error wrapped = Wrap(Error::Lower("io failure"), "ctx");
  EXPECT_EQ(wrapped.FirstErr()->Msg, kGenericFailureMsg);
  EXPECT_EQ(wrapped.FirstErr()->LogMsg, "ctx: io failure");
}

TEST(ErrTest, ChainSearchFindsErrBehindLowerLayerError) {
  const Error chain = Error::Lower("outer text", ErrNewEcdsaKey());
  ASSERT_NE(chain.FirstErr(), nullptr);
  EXPECT_EQ(chain.FirstErr()->LogMsg, "new ecdsa key error");
  // Wrap builds on the Err it finds in the chain, so "outer text" does not reach the log message.
  EXPECT_EQ(Wrap(chain, "c").FirstErr()->LogMsg, "c: new ecdsa key error");
}

TEST(ErrTest, ConstructorTexts) {
  struct Case {
    Error err;
    const char* msg;
    const char* log;
  };
  // Must outlive the cases, which keep pointers into it from c_str().
  const std::string generic(kGenericFailureMsg);
  const Case cases[] = {
      {NewReadCsvErr("EOF"), "读取恢复文件失败", "read recover csv error:EOF"},
      {NewWriteCsvErr("x"), "导出文件失败", "write recover csv error:x"},
      {ErrBip39Mnemonic("Checksum incorrect"), "助记词错误，请检测助记词是否正确",
       "bip39 mnemonic error:Checksum incorrect"},
      {ErrUnsupportedChainID("sol"), "不支持链：sol，请选择检测恢复文件或升级应用",
       "unsupported chainID:sol"},
      {ErrNewEcdsaKey(), generic.c_str(), "new ecdsa key error"},
      {ErrAddressNotMatch(), generic.c_str(), "address not match"},
      {ErrNew("party.fillBytes buffer too small"), generic.c_str(),
       "party.fillBytes buffer too small"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.err.FirstErr()->Msg, c.msg);
    EXPECT_EQ(c.err.FirstErr()->LogMsg, c.log);
  }
}

}  // namespace
}  // namespace kestrune::derr
