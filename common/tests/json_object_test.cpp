// The JSON object writer: members in the order written, each kind of value,
// keys and strings escaped, nested objects, and a wiping string as the sink.
#include "common/json_object.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/secure.h"

namespace kestrune {
namespace {

// Runs each callback on a fresh writer and compares the whole text, so commas, order and braces
// are checked along with the values.
TEST(JsonObjectTest, WritesMembersInOrder) {
  using Writer = JsonObjectWriter<std::string>;
  struct Case {
    const char* name;
    // Writes the members only. The loop below closes the outer object, so a callback must leave it
    // open.
    std::function<void(Writer&)> members;
    std::string json;
  };
  // UINT64_MAX has to come out with all its digits; a detour through double would round it.
  const Case cases[] = {
      {"empty", [](Writer&) {}, "{}"},
      {"order kept, not sorted",
       [](Writer& o) { o.String("z", "1").String("a", "2").String("m", "3"); },
       R"({"z":"1","a":"2","m":"3"})"},
      {"booleans and null", [](Writer& o) { o.Bool("t", true).Bool("f", false).Null("n"); },
       R"({"t":true,"f":false,"n":null})"},
      {"numbers", [](Writer& o) { o.Number("zero", 0).Number("max", UINT64_MAX); },
       R"({"zero":0,"max":18446744073709551615})"},
      {"string escapes", [](Writer& o) { o.String("s", "q\"b\\\n\t\x01 中文 <&>"); },
       R"({"s":"q\"b\\\n\t\u0001 中文 <&>"})"},
      {"key escapes", [](Writer& o) { o.Bool("a\"b\\", true); }, R"({"a\"b\\":true})"},
      {"empty string and empty key", [](Writer& o) { o.String("", ""); }, R"({"":""})"},
      {"JSON text copied as it is",
       [](Writer& o) { o.Json("summary", R"({"n":1})").Json("list", "[1,2]"); },
       R"({"summary":{"n":1},"list":[1,2]})"},
      {"nested objects",
       [](Writer& o) {
         o.String("cmd", "x");
         // Nested writers add to the same text as their parent, so each one is closed before its
         // parent writes again. Here "in" ends before "b" is written, and args ends before
         // "empty".
         Writer args = o.Object("args");
         args.String("a", "1");
         Writer inner = args.Object("in");
         inner.Close();
         args.Number("b", 2);
         args.Close();
         o.Object("empty").Close();
         // A member after a nested object checks that the parent still puts its comma there.
         o.Bool("last", false);
       },
       R"({"cmd":"x","args":{"a":"1","in":{},"b":2},"empty":{},"last":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = "[";  // appends after what the text holds
    Writer object(out);
    c.members(object);
    object.Close();
    // The leading bracket is never closed: the result is compared as text, not parsed.
    EXPECT_EQ(out, "[" + c.json);
  }
}

// Repeats the basic members with SecureString as the sink; the writer's type is deduced from out.
TEST(JsonObjectTest, WritesIntoWipingString) {
  SecureString out;
  JsonObjectWriter object(out);
  object.Bool("ok", true).String("data", "secret\n").Number("n", 7);
  object.Close();
  // In the raw literal \n is a backslash and an n, the escaped form of the line feed passed in.
  // The copy to std::string is only for the comparison.
  EXPECT_EQ(std::string(out), R"({"ok":true,"data":"secret\n","n":7})");
}

}  // namespace
}  // namespace kestrune
