// The envelope's string values as ParseEnvelope returns them: every escape
// decoded, and each value kept in its own member when skipped members before
// it hold strings, keys and separators of their own. Faults inside a value
// (a raw control character, a bad or truncated escape, a lone surrogate, an
// unclosed string) make the envelope a fault, not a value.
#include <gtest/gtest.h>

#include <string>

#include "bridge/envelope.h"

namespace kestrune::shell {
namespace {

TEST(EnvelopeValues, DecodesEveryEscapeAndKeepsEachValueInItsMember) {
  struct Case {
    const char* text;
    const char* data;
    const char* msg;
    const char* log_msg;
  };
  const Case cases[] = {
      {R"({"data":"a\"b\\c\/d\b\f\n\r\t","msg":"","ok":true})", "a\"b\\c/d\b\f\n\r\t", "", ""},
      {R"({"data":"\u003c\u0026\u00e9\u4e2d\ud83d\ude80\u2028","msg":"","ok":true})",
       "<&\xc3\xa9\xe4\xb8\xad\xf0\x9f\x9a\x80\xe2\x80\xa8", "", ""},
      {"{\"data\":\"\xe4\xb8\xad,\\\"x\\\"\",\"msg\":\"\",\"ok\":true}", "\xe4\xb8\xad,\"x\"", "",
       ""},
      {R"({"x":["s1",{"k":"s2","m":["s3"]}],"log_msg":"l","y" : "s4","msg":"m","data":"d","ok":false})",
       "d", "m", "l"},
      {R"({ "msg" : "m:" , "data" : "\":" , "ok" : true })", "\":", "m:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseEnvelope(c.text);
    ASSERT_TRUE(std::holds_alternative<RecoverResult>(parsed)) << std::get<SecureString>(parsed);
    const RecoverResult& r = std::get<RecoverResult>(parsed);
    EXPECT_EQ(std::string(r.data), c.data);
    EXPECT_EQ(std::string(r.msg), c.msg);
    EXPECT_EQ(std::string(r.log_msg), c.log_msg);
  }
}

TEST(EnvelopeValues, FaultsInsideValuesAreStillFound) {
  for (const char* text :
       {"{\"data\":\"a\nb\",\"msg\":\"\",\"ok\":true}", R"({"data":"a\qb","msg":"","ok":true})",
        R"({"data":"\ud800","msg":"","ok":true})", R"({"data":"\u12","msg":"","ok":true})",
        R"({"data":"abc)",
        // a value where a key belongs, then truncated escapes
        R"({"data":"x":"\u1","msg":"\)", R"({"data":"\)"}) {
    EXPECT_TRUE(std::holds_alternative<SecureString>(ParseEnvelope(text))) << text;
  }
}

}  // namespace
}  // namespace kestrune::shell
