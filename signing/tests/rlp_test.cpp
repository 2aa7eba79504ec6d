// The RLP reader takes each value in its one canonical encoding only, and
// the writers give that encoding.
#include "evm/rlp.h"

#include <gtest/gtest.h>

#include <string>

#include "common/hex.h"

namespace kestrune::signing {
namespace {

// Turns hex into bytes for the tests below, which check the reader on hand-written encodings and
// then on what the writers produce. ReadRlpWhole takes exactly one item spanning the input, and
// ReadRlpList then opens that item one level deep, so nested lists are opened step by step. Bad
// hex makes value() throw.
std::vector<std::uint8_t> Bytes(std::string_view hex) { return HexDecode(hex).value(); }

TEST(RlpTest, ReadsStringsAndNestedLists) {
  // ["cat", ["dog", ""], 0x0f]
  const auto in = Bytes("cb83636174c583646f67800f");
  // The prefix cb is c0 + 11: four bytes for "cat", six for the inner list and one for 0f.
  const auto top = ReadRlpWhole(in);
  ASSERT_FALSE(IsRefused(top));
  const auto items = std::get<std::vector<RlpItem>>(ReadRlpList(std::get<RlpItem>(top)));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(std::string(items[0].payload.begin(), items[0].payload.end()), "cat");
  EXPECT_TRUE(items[1].isList);
  // encoded includes the item's prefix and payload leaves it out; for a single byte below 0x80 the
  // two are the same.
  EXPECT_EQ(HexEncode(items[1].encoded), "c583646f6780");
  EXPECT_EQ(HexEncode(items[2].payload), "0f");
  EXPECT_EQ(HexEncode(items[2].encoded), "0f");
}

TEST(RlpTest, ReadsTheLongForms) {
  const std::string text(56, 'a');
  // 56 is the smallest length that takes the long form: b8 says that one length byte follows.
  std::vector<std::uint8_t> in = {0xb8, 56};
  in.insert(in.end(), text.begin(), text.end());
  const auto item = ReadRlpWhole(in);
  ASSERT_FALSE(IsRefused(item));
  EXPECT_EQ(std::get<RlpItem>(item).payload.size(), 56u);
  // The list's payload is 58 bytes, the string's 56 and its two prefix bytes.
  std::vector<std::uint8_t> list = {0xf8, 58, 0xb8, 56};
  list.insert(list.end(), text.begin(), text.end());
  EXPECT_FALSE(IsRefused(ReadRlpWhole(list)));
}

TEST(RlpTest, RefusesMalformedAndNonCanonicalForms) {
  // Cases are built so that one rule breaks: b90038 gives 56, a fit length for the long form, but
  // in two bytes where one is enough.
  const std::pair<const char*, const char*> kCases[] = {
      {"", "nothing"},
      {"83616263ff", "a byte after the item"},
      {"836162", "string shorter than its length"},
      {"c4836162", "list shorter than its length"},
      {"817f", "a single byte below 0x80 with a prefix"},
      {"b80161", "the long form for a length below 56"},
      {"b9003861", "a length with a leading zero byte"},
      {"bbffffffff", "a length beyond the input"},
      {"bf0100000000000000", "a length of more than four bytes"},
  };
  for (const auto& [hex, why] : kCases) {
    EXPECT_TRUE(IsRefused(ReadRlpWhole(Bytes(hex)))) << why;
  }
  // A malformed item inside a list is refused when the list is read.
  const auto bad = Bytes("c2817f"), text = Bytes("8180");
  // The outer list is sound by its length alone, so the fault inside shows only once ReadRlpList
  // goes through the items.
  const auto outer = ReadRlpWhole(bad);
  ASSERT_FALSE(IsRefused(outer));
  EXPECT_TRUE(IsRefused(ReadRlpList(std::get<RlpItem>(outer))));
  // 8180 is a sound string, but not a list, so opening it as one is refused.
  EXPECT_TRUE(IsRefused(ReadRlpList(std::get<RlpItem>(ReadRlpWhole(text)))));
}

// What the writers give, the reader takes back, across the short and long
// length forms.
TEST(RlpTest, WritersRoundTripThroughTheReader) {
  // The sizes sit on both sides of each change of form: 55 and 56 for short and long, 255 and 256
  // for one and two length bytes, and 70000 for three.
  for (const std::size_t size : {0u, 1u, 55u, 56u, 255u, 256u, 70000u}) {
    SCOPED_TRACE(size);
    // The fill is 0x80 so that the one-byte payload needs a prefix; a byte below 0x80 is its own
    // encoding, as checked at the end.
    const std::vector<std::uint8_t> payload(size, 0x80);
    std::vector<std::uint8_t> item;
    AppendRlpString(item, payload);
    std::vector<std::uint8_t> list;
    AppendRlpListPrefix(list, item.size());
    list.insert(list.end(), item.begin(), item.end());
    const auto read = ReadRlpWhole(list);
    ASSERT_FALSE(IsRefused(read));
    const auto items = std::get<std::vector<RlpItem>>(ReadRlpList(std::get<RlpItem>(read)));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].payload.size(), size);
  }
  std::vector<std::uint8_t> small;
  AppendRlpString(small, Bytes("7f"));
  EXPECT_EQ(HexEncode(small), "7f");
  // Leading zero bytes are dropped, so zero itself becomes the empty string.
  EXPECT_EQ(HexEncode(RlpScalar(Bytes("000001ff"))), "01ff");
  EXPECT_TRUE(RlpScalar(Bytes("0000")).empty());
}

}  // namespace
}  // namespace kestrune::signing
