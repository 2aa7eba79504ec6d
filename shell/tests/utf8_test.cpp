// UTF-8 checks, lossy decoding and the blank test.
#include "bridge/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune::shell {
namespace {

const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

TEST(Utf8Test, LossyDecodingReplacesEachMaximalSubpart) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain 中文 \xF0\x9F\x98\x80", "plain 中文 \xF0\x9F\x98\x80"},
      {"a\x80"
       "b",
       "a" + kR + "b"},  // lone continuation byte
      {"\xE4\xB8"
       "a",
       kR + "a"},                               // truncated 3-byte sequence: one
      {"\xF0\x9F\x98", kR},                     // truncated 4-byte at the end: one
      {"\xC0\xAF", kR + kR},                    // overlong lead: each byte
      {"\xED\xA0\x80", kR + kR + kR},           // surrogate: each byte
      {"\xF4\x90\x80\x80", kR + kR + kR + kR},  // above U+10FFFF
      {"\xFF\xFE", kR + kR},
      {"\xE4\xB8\xE4\xB8\xAD", kR + "\xE4\xB8\xAD"},  // broken then whole
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(Utf8Lossy(c.in)), c.out);
    EXPECT_EQ(IsValidUtf8(c.in), c.in == c.out);
  }
}

TEST(Utf8Test, BlankMeansOnlyWhiteSpace) {
  struct Case {
    std::string text;
    bool blank;
  };
  const Case cases[] = {
      {"", true},
      {" \t\r\n\v\f", true},
      {"\xC2\xA0\xE3\x80\x80\xE2\x80\xA8\xC2\x85", true},  // NBSP, ideographic space, LS, NEL
      {"\xE2\x80\x80\xE2\x80\x8A", true},                  // U+2000, U+200A
      {"\xEF\xBB\xBF", false},                             // U+FEFF is not white space
      {"\xE2\x80\x8B", false},                             // zero width space is not either
      {"  a  ", false},
      {" \x80 ", false},  // an ill-formed byte is content
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsBlank(c.text), c.blank) << ::testing::PrintToString(c.text);
  }
}

}  // namespace
}  // namespace kestrune::shell
