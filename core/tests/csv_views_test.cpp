// The wallet data file reader keeps fields as views of the text where they
// stand there byte for byte, and copies only the others.
#include <gtest/gtest.h>

#include <string>

#include "types/csv_reader.h"
#include "types/types.h"

namespace kestrune::types {
namespace {

TEST(CsvViewsTest, FieldsViewTheTextUnlessUnquotingChangedThem) {
  const std::string text =
      "plain,\"quoted, plain\",\"a \"\"b\"\"\",\"two\nlines\",\"cr\r\nlf\",,\"\"\r\n";
  CsvReader reader(text);
  CsvRecord record;
  ASSERT_TRUE(reader.Read(&record).value());
  struct Want {
    std::string value;
    bool inText;
  };
  const Want kWant[] = {{"plain", true},    {"quoted, plain", true},
                        {"a \"b\"", false}, {"two\nlines", true},
                        {"cr\nlf", false},  {"", true},
                        {"", true}};
  ASSERT_EQ(record.size(), std::size(kWant));
  for (std::size_t i = 0; i < record.size(); ++i) {
    EXPECT_EQ(record[i], kWant[i].value) << i;
    EXPECT_EQ(record.InText(i), kWant[i].inText) << i;
    if (record.InText(i) && !record[i].empty()) {
      EXPECT_GE(record[i].data(), text.data()) << i;
      EXPECT_LE(record[i].data() + record[i].size(), text.data() + text.size()) << i;
    }
  }
}

TEST(CsvViewsTest, RecordsViewTheTextAndCopiesOwnTheirBytes) {
  std::string text = "w,e,d,c,a,p\nwallet,e,d,evm,0xabc,\"main/1/0\"\n";
  const auto list = NewAddressList(text);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list.value().size(), 1u);
  const Address& viewed = list.value().front();
  EXPECT_EQ(viewed.Path.view().data(), text.data() + text.find("main/1/0"));
  const Address copy = viewed;
  text.assign(text.size(), 'x');  // the copy no longer needs the text
  EXPECT_EQ(copy.Wallet, "wallet");
  EXPECT_EQ(copy.Path, "main/1/0");
}

}  // namespace
}  // namespace kestrune::types
