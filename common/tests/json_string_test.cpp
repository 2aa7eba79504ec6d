// JSON string literals under both escape sets: what JSON requires only, and
// the script-safe set of the core's envelope.
#include "common/json_string.h"

#include <gtest/gtest.h>

#include <string>

#include "common/secure.h"

namespace kestrune {
namespace {

TEST(JsonStringTest, EscapeSets) {
  struct Case {
    std::string in, required, script_safe;
  };
  const Case cases[] = {
      {"", R"("")", R"("")"},
      {"plain 中文", R"("plain 中文")", R"("plain 中文")"},
      {"q\"b\\s/", R"("q\"b\\s/")", R"("q\"b\\s/")"},
      {"\b\f\n\r\t", R"("\b\f\n\r\t")", R"("\b\f\n\r\t")"},
      {std::string("\x00\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\"",
       "\"\\u0000\\u0001\\u001f\x7f\""},
      {"<a>&", R"("<a>&")", R"("\u003ca\u003e\u0026")"},
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\xE2\x80\xA8\xE2\x80\xA9\"", R"("\u2028\u2029")"},
      // Ill-formed bytes: kept as they are, or each one replaced.
      {"a\x80\xE4\xB8z", "\"a\x80\xE4\xB8z\"", R"("a\ufffd\ufffd\ufffdz")"},
      {"\xC0\xAF\xF0\x9F\x98\x80", "\"\xC0\xAF\xF0\x9F\x98\x80\"",
       "\"\\ufffd\\ufffd\xF0\x9F\x98\x80\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    std::string plain = "x";  // appends after what the text holds
    AppendJsonString(plain, c.in, JsonEscapes::kRequired);
    EXPECT_EQ(plain, "x" + c.required);
    SecureString safe;
    AppendJsonString(safe, c.in, JsonEscapes::kScriptSafe);
    EXPECT_EQ(std::string(safe), c.script_safe);
  }
}

}  // namespace
}  // namespace kestrune
