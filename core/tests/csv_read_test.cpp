// Reading the wallet data file into the address list.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/testing/testdata.h"
#include "derr/err.h"
#include "types/types.h"

namespace kestrune::types {
namespace {

using testing::Base64Decode;
using testing::ReadTestJson;
using Rows = std::vector<std::vector<std::string>>;

// The failure tests expect this one message for each unreadable file; the cause is told apart by
// LogMsg.
constexpr std::string_view kReadFailedMsg = "读取恢复文件失败";

// Lists the fields in the file's column order. Sk has no column, so a filled one is a failure;
// EXPECT is used because ASSERT cannot leave a function that returns a value.
Rows RowsOf(const AddressList& list) {
  Rows rows;
  for (const Address& a : list) {
    EXPECT_TRUE(a.Sk.empty());
    rows.push_back({a.Wallet, a.EcdPk, a.EddPk, a.Chain, a.Address, a.Path});
  }
  return rows;
}

void ExpectRows(std::string_view text, const Rows& rows) {
  // The list may hold views of text, so the caller's buffer has to live until the comparison is
  // done.
  const Result<AddressList> got = NewAddressList(text);
  ASSERT_TRUE(got.ok()) << got.error().Text();
  EXPECT_EQ(RowsOf(got.value()), rows);
}

void ExpectLogMsg(std::string_view text, std::string_view log_msg) {
  const Result<AddressList> got = NewAddressList(text);
  ASSERT_FALSE(got.ok());
  const derr::Err* err = got.error().FirstErr();
  // Stops here on null, because the next lines read through the pointer.
  ASSERT_NE(err, nullptr);
  EXPECT_EQ(err->Msg, kReadFailedMsg);
  EXPECT_EQ(err->LogMsg, log_msg);
}

TEST(CsvReadTest, CorpusGivesExactRecordsOrErrors) {
  const auto cases = ReadTestJson("corpora/csv_read.json");
  // Without this an empty corpus would pass with nothing checked.
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c["id"].get<std::string>());
    const std::string text = Base64Decode(c["input"]["text_b64"].get<std::string>());
    const auto& want = c["expected"];
    if (want["ok"].get<bool>()) {
      ExpectRows(text, want["records"].get<Rows>());
    } else {
      // ExpectLogMsg compares with the constant, so the corpus's own message is first held to the
      // same text.
      ASSERT_EQ(want["msg"].get<std::string>(), kReadFailedMsg);
      ExpectLogMsg(text, want["log_msg"].get<std::string>());
    }
  }
}

// Invalid UTF-8 lies outside the corpus's alphabet; the other two pin down
// rules this file format names explicitly.
TEST(CsvReadTest, EdgeCases) {
  struct Case {
    const char* name;
    std::string text;
    Rows rows;                // when reader_text is empty
    std::string reader_text;  // LogMsg after "read recover csv error:"
  };
  const std::vector<Case> cases = {
      {"invalid UTF-8 kept byte for byte",
       "w,e,d,c,a,p\n\xFF\xFE,\xC3,\"\x80\"\"\",\xED\xA0\x80,a,p\n",
       {{"\xFF\xFE", "\xC3", "\x80\"", "\xED\xA0\x80", "a", "p"}},
       ""},
      {"spaces-only line is a record of one field",
       "w,e,d,c,a,p\n   \n",
       {},
       "record on line 2: wrong number of fields"},
      // The dropped CR is not read, so the column stops after the a.
      {"open quote at the end before a final CR",
       "w\n\"a\r",
       {},
       "parse error on line 2, column 3: extraneous or missing \" in quoted-field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reader_text.empty()) {
      ExpectRows(c.text, c.rows);
    } else {
      ExpectLogMsg(c.text, "read recover csv error:" + c.reader_text);
    }
  }
}

// Deterministic bytes: the same buffer on every run and platform.
std::string PseudoRandomBytes(std::size_t n, std::uint32_t seed, std::string_view alphabet = {}) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (char& ch : out) {
    const std::uint32_t r = gen();
    // Plain modulo of the generator's output, because the standard fixes mt19937's numbers but not
    // those of its distributions. A character listed twice comes up twice as often: with the
    // alphabet of comma, two quotes and newline, about half the bytes are quotes.
    ch = alphabet.empty() ? static_cast<char>(r & 0xFF) : alphabet[r % alphabet.size()];
  }
  return out;
}

// Garbage must give a list or the reading error, never a crash or a hang.
TEST(CsvReadTest, GarbageAnswersWithResultOrError) {
  const std::vector<std::string> inputs = {
      PseudoRandomBytes(1 << 20, 1),
      PseudoRandomBytes(1 << 20, 2, ",\"\n\r a"),
      PseudoRandomBytes(1 << 20, 3, ",\"\"\n"),
      std::string(1 << 20, '"'),
      std::string(1 << 20, '\n'),
  };
  for (const std::string& text : inputs) {
    const Result<AddressList> got = NewAddressList(text);
    if (!got.ok()) {
      ASSERT_NE(got.error().FirstErr(), nullptr);
      EXPECT_EQ(got.error().FirstErr()->Msg, kReadFailedMsg);
    }
  }
}

// Reads text that must give exactly one record; EXPECT_TRUE keeps the huge
// values out of failure output.
Address OnlyRecord(std::string_view text) {
  const Result<AddressList> got = NewAddressList(text);
  EXPECT_TRUE(got.ok());
  // EXPECT does not leave the function, so the value is guarded again here before front is called.
  if (!got.ok() || got.value().size() != 1) {
    ADD_FAILURE() << "expected exactly one record";
    return {};
  }
  // Returns a copy, which owns its bytes. The callers pass a temporary string that is gone when
  // they look at the fields.
  return got.value().front();
}

TEST(CsvReadTest, VeryLongLinesKeepEveryByte) {
  const std::string big(16 << 20, 'x');
  const Address a = OnlyRecord("w,e,d,c,a,p\n" + big + ",\"" + big + "\",d,c,a,p\n");
  EXPECT_TRUE(a.Wallet == big);
  EXPECT_TRUE(a.EcdPk == big);
  EXPECT_EQ(a.Path, "p");
  // Columns count from 1, so after 16 << 20 bytes the quote stands at 16777217.
  ExpectLogMsg(big + "\"", "read recover csv error:parse error on line 1, column " +
                               std::to_string(big.size() + 1) + ": bare \" in non-quoted-field");
}

TEST(CsvReadTest, QuotedFieldOverAMillionLines) {
  std::string lines;
  std::string value;
  // A CRLF inside quotes is read as a single newline, hence the different line ends in the two
  // strings.
  for (int i = 0; i < 1'000'000; ++i) {
    lines += "ab\r\n";
    value += "ab\n";
  }
  const Address a = OnlyRecord("w,e,d,c,a,p\n\"" + lines + "\",e,d,c,a,p\n");
  EXPECT_TRUE(a.Wallet == value);
  EXPECT_EQ(a.Path, "p");
  ExpectLogMsg("w\n\"" + lines,
               "read recover csv error:record on line 2; parse error on line 1000001, column 4: "
               "extraneous or missing \" in quoted-field");
}

TEST(CsvReadTest, FiftyMegabyteFileReadsEveryRecord) {
  const std::string row =
      "wallet 1,02a1b2c3d4e5f6,d4e5f6a1b2c3,eth,0x52908400098527886E0F7030069857D2E4169EE7,"
      "\"main/1/0,1\"\r\n";
  std::string text = "wallet,ecdsa_pk,eddsa_pk,chain,address,path\n";
  std::size_t rows = 0;
  // Counts each appended row, so the total is known without a fixed number; the text ends at or
  // just above 50 MiB.
  for (; text.size() < (50u << 20); ++rows) text += row;
  const Result<AddressList> got = NewAddressList(text);
  ASSERT_TRUE(got.ok()) << got.error().Text();
  ASSERT_EQ(got.value().size(), rows);
  EXPECT_EQ(got.value().back().Path, "main/1/0,1");
}

}  // namespace
}  // namespace kestrune::types
