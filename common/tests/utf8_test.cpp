// UTF-8 decoding under both error policies, checks, lossy decoding and the
// blank test.
#include "common/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

// The units DecodeUtf8 finds in text, as (length, valid) pairs.
std::vector<std::pair<std::size_t, bool>> Units(std::string_view text, Utf8Errors errors) {
  std::vector<std::pair<std::size_t, bool>> units;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Unit u = DecodeUtf8(text, i, errors);
    units.emplace_back(u.length, u.valid);
    i += u.length;
  }
  return units;
}

TEST(Utf8Test, ErrorPoliciesCountIllFormedBytesTheirOwnWay) {
  struct Case {
    std::string in;
    std::vector<std::pair<std::size_t, bool>> each_byte, maximal_subpart;
  };
  const Case cases[] = {
      {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
       {{1, true}, {2, true}, {3, true}, {4, true}},
       {{1, true}, {2, true}, {3, true}, {4, true}}},
      {"\x80", {{1, false}}, {{1, false}}},  // lone continuation
      {"\xE4\xB8"
       "a",
       {{1, false}, {1, false}, {1, true}},
       {{2, false}, {1, true}}},                                             // cut short
      {"\xF0\x9F\x98", {{1, false}, {1, false}, {1, false}}, {{3, false}}},  // cut at the end
      {"\xC0\xAF", {{1, false}, {1, false}}, {{1, false}, {1, false}}},      // overlong lead
      {"\xED\xA0\x80",
       {{1, false}, {1, false}, {1, false}},
       {{1, false}, {1, false}, {1, false}}},  // surrogate: second byte out of range
      {"\xF4\x90\x80\x80",
       {{1, false}, {1, false}, {1, false}, {1, false}},
       {{1, false}, {1, false}, {1, false}, {1, false}}},  // above U+10FFFF
      {"\xE4\xB8\xE4\xB8\xAD", {{1, false}, {1, false}, {3, true}}, {{2, false}, {3, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.in));
    EXPECT_EQ(Units(c.in, Utf8Errors::kEachByte), c.each_byte);
    EXPECT_EQ(Units(c.in, Utf8Errors::kMaximalSubpart), c.maximal_subpart);
  }
}

TEST(Utf8Test, DecodesTheCodePoint) {
  EXPECT_EQ(DecodeUtf8("\xE2\x80\xA8", 0, Utf8Errors::kEachByte).cp, U'\u2028');
  EXPECT_EQ(DecodeUtf8("x\xF0\x9F\x98\x80", 1, Utf8Errors::kMaximalSubpart).cp, U'\U0001F600');
}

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
}  // namespace kestrune
