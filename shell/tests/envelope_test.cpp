// Reading the core's result envelope.
#include "bridge/envelope.h"

#include <gtest/gtest.h>

#include <string>

#include "common/testing/testdata.h"

namespace kestrune::shell {
namespace {

struct Fields {
  bool ok;
  std::string data, msg, log_msg;
};

// Returns void so that ASSERT can be used. A failed ASSERT leaves only this function, and the
// caller's loop goes on with its next case.
void ExpectParses(const std::string& text, const Fields& want) {
  auto parsed = ParseEnvelope(text);
  // The streamed fault text is evaluated only when the check fails, so std::get<SecureString>
  // isn't reached while the variant holds a result.
  ASSERT_TRUE(std::holds_alternative<RecoverResult>(parsed))
      << "fault: " << std::get<SecureString>(parsed);
  const auto& r = std::get<RecoverResult>(parsed);
  EXPECT_EQ(r.ok, want.ok);
  EXPECT_EQ(std::string(r.data), want.data);
  EXPECT_EQ(std::string(r.msg), want.msg);
  EXPECT_EQ(std::string(r.log_msg), want.log_msg);
}

TEST(EnvelopeTest, CorpusParsesToExpectedFields) {
  const auto cases = kestrune::testing::ReadTestJson("corpora/envelope.json");
  // Without this an empty corpus would pass with nothing tested.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c["id"].get<std::string>());
    const auto& p = c["expected"]["parsed"];
    // The text is stored as Base64 so that its exact bytes reach the parser, untouched by the JSON
    // of the corpus file around it.
    ExpectParses(kestrune::testing::Base64Decode(c["expected"]["text_b64"].get<std::string>()),
                 {p["ok"].get<bool>(), p["data"].get<std::string>(), p["msg"].get<std::string>(),
                  p["log_msg"].get<std::string>()});
  }
}

TEST(EnvelopeTest, AcceptedVariants) {
  struct Case {
    const char* name;
    std::string text;
    Fields want;
  };
  const Case cases[] = {
      {"any member order, white space around and inside",
       " \t\r\n{ \"ok\" : false ,\"msg\":\"m\", \"log_msg\":\"l\",\"data\":\"d\" }\n ",
       {false, "d", "m", "l"}},
      {"log_msg absent reads as empty", R"({"data":"x","msg":"","ok":true})", {true, "x", "", ""}},
      {"unknown keys skipped whatever their value",
       R"({"extra":{"ok":1,"a":[1,{"b":null}]},"data":"","n":-1.5e3,"msg":"","z":null,)"
       R"("ok":true,"log_msg":"","t":true,"s":"x","arr":[[],{}]})",
       {true, "", "", ""}},
      {"escapes decoded",
       R"({"data":"\u003ca\u0026\"\\\/\n","msg":"\ud83d\ude00","ok":true})",
       {true, "<a&\"\\/\n", "\xF0\x9F\x98\x80", ""}},
      {"keys are case-sensitive: OK is unknown",
       R"({"OK":1,"data":"","msg":"","ok":false})",
       {false, "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectParses(c.text, c.want);
  }
}

TEST(EnvelopeTest, RejectedVariantsNameTheFault) {
  struct Case {
    const char* name;
    std::string text;
    const char* fault_part;  // part of the reader's description
  };
  // Unknown keys are skipped, yet one that appears twice is refused just like a known key. Types
  // aren't converted: neither 1 nor "true" passes for a boolean, and null doesn't stand for an
  // empty string, not even for the optional `log_msg`. Text after the closing brace is an error,
  // and so is a byte order mark before the opening one.
  const Case cases[] = {
      {"msg missing", R"({"data":"","log_msg":"","ok":false})", "missing key `msg`"},
      {"ok missing", R"({"data":"","msg":""})", "missing key `ok`"},
      {"data missing", R"({"msg":"","ok":true})", "missing key `data`"},
      {"known key twice", R"({"data":"","msg":"","ok":true,"ok":false})", "duplicate key `ok`"},
      {"unknown key twice", R"({"x":1,"data":"","msg":"","ok":true,"x":2})", "duplicate key `x`"},
      {"number for ok", R"({"data":"","msg":"","ok":1})", "expected a boolean for key `ok`"},
      {"string for ok", R"({"data":"","msg":"","ok":"true"})", "expected a boolean"},
      {"null for data", R"({"data":null,"msg":"","ok":true})", "expected a string for key `data`"},
      {"number for msg", R"({"data":"","msg":5,"ok":true})", "expected a string for key `msg`"},
      {"null for log_msg", R"({"data":"","msg":"","log_msg":null,"ok":true})",
       "expected a string for key `log_msg`"},
      {"object for data", R"({"data":{},"msg":"","ok":true})", "invalid type: object"},
      {"array at the top", R"([{"data":"","msg":"","ok":true}])", "expected an object"},
      {"string at the top", R"("ok")", "expected an object"},
      {"trailing characters", R"({"data":"","msg":"","ok":true}x)", "parse error"},
      {"second object", R"({"data":"","msg":"","ok":true} {})", "parse error"},
      {"unclosed object", R"({"data":"","msg":"","ok":true)", "parse error"},
      {"empty text", "", "parse error"},
      {"byte order mark", "\xEF\xBB\xBF{\"data\":\"\",\"msg\":\"\",\"ok\":true}",
       "byte order mark"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseEnvelope(c.text);
    ASSERT_TRUE(std::holds_alternative<SecureString>(parsed));
    const std::string fault(std::get<SecureString>(parsed));
    // Only a part is compared, which leaves the rest of the wording free to change.
    EXPECT_NE(fault.find(c.fault_part), std::string::npos) << fault;
    // Every fault must carry a position, even for empty text or a missing key.
    EXPECT_NE(fault.find("line "), std::string::npos) << fault;
    EXPECT_NE(fault.find("column "), std::string::npos) << fault;
  }
}

TEST(EnvelopeTest, FaultPositionCountsLines) {
  auto parsed = ParseEnvelope("{\"data\":\"\",\n\"msg\":\"\",\n\"ok\":7}");
  ASSERT_TRUE(std::holds_alternative<SecureString>(parsed));
  EXPECT_NE(std::string(std::get<SecureString>(parsed)).find("at line 3, column "),
            std::string::npos);
}

}  // namespace
}  // namespace kestrune::shell
