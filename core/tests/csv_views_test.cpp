// The wallet data file's records keep fields as views of the text where
// they stand there byte for byte, and copy only the others.
#include <gtest/gtest.h>

#include <string>

#include "types/types.h"

namespace kestrune::types {
namespace {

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
