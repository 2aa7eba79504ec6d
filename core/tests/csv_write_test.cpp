// Writing the recovered-key file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/testing/testdata.h"
#include "types/types.h"

namespace kestrune::types {
namespace {

using testing::Base64Decode;
using testing::ReadTestJson;

const std::string kHeader = "Wallet,Chain,Address,Sk\n";
const std::string kTipLine =
    "提示：大部分钱包不支持直接导入Solana的私钥，可以使用Kestrune开发的钱包导入\n";

std::string Write(const AddressList& list) {
  const Result<SecureString> got = ToSkCsv(list);
  EXPECT_TRUE(got.ok());
  return got.ok() ? std::string(got.value()) : std::string();
}

// One record with the four written fields; the others must not appear.
Address Row(std::string wallet, std::string chain, std::string address, const std::string& sk) {
  return Address{std::move(wallet),  "ecd",  "edd",           std::move(chain),
                 std::move(address), "path", SecureString(sk)};
}

TEST(CsvWriteTest, CorpusGivesExactBytes) {
  const auto cases = ReadTestJson("corpora/csv_write.json");
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    SCOPED_TRACE(c["id"].get<std::string>());
    AddressList list;
    for (const auto& r : c["input"]["rows"]) {
      list.push_back(Row(r[0].get<std::string>(), r[1].get<std::string>(), r[2].get<std::string>(),
                         r[3].get<std::string>()));
    }
    EXPECT_EQ(Write(list), Base64Decode(c["expected"]["text_b64"].get<std::string>()));
  }
}

// The first character decides by its White_Space property; the corpus holds
// valid UTF-8 only, so ill-formed starts are checked here.
TEST(CsvWriteTest, LeadingCharacterQuoting) {
  struct Case {
    std::string wallet;
    std::string written;
  };
  const std::vector<Case> cases = {
      {"\xA0x", "\xA0x"},              // a lone 0xA0 byte is not U+00A0
      {"\xC2\xA0x", "\"\xC2\xA0x\""},  // U+00A0 itself is
      {"\xE2\x80", "\xE2\x80"},        // truncated sequence
      {"\xC0\xA0x", "\xC0\xA0x"},      // overlong space
      {"\xFF\"", "\"\xFF\"\"\""},      // quoted for its quotation mark
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(Write({Row(c.wallet, "eth", "0xa", "k")}),
              std::string(kHeader).append(c.written).append(",eth,0xa,k\n").append(kTipLine));
  }
}

// Values read from the wallet data file reach the output unchanged.
TEST(CsvWriteTest, ReadValuesAreWrittenBack) {
  const Result<AddressList> read =
      NewAddressList("w,e,d,c,a,p\r\n w ,e,d,eth,0xa ,p\r\n\"a,\"\"b\",e,d,tron,T1,p\r\n");
  ASSERT_TRUE(read.ok()) << read.error().Text();
  AddressList list = read.value();
  list[0].Sk = SecureString("k1");
  list[1].Sk = SecureString("k2");
  EXPECT_EQ(Write(list), kHeader + "\" w \",eth,0xa ,k1\n\"a,\"\"b\",tron,T1,k2\n" + kTipLine);
}

}  // namespace
}  // namespace kestrune::types
