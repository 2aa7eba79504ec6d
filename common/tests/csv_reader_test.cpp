// The CSV reader keeps fields as views of the text where they stand there
// byte for byte, and copies only the others.
#include "common/csv_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

// Reads one record that mixes plain, quoted, multi-line and empty fields, then checks both the
// value and where it is stored.
TEST(CsvReaderTest, FieldsViewTheTextUnlessUnquotingChangedThem) {
  const std::string text =
      "plain,\"quoted, plain\",\"a \"\"b\"\"\",\"two\nlines\",\"cr\r\nlf\",,\"\"\r\n";
  CsvReader reader(text);
  CsvRecord record;
  ASSERT_EQ(reader.Read(&record).status, CsvStatus::kRecord);
  struct Want {
    std::string value;
    bool inText;
  };
  // Dropping the outer quotes only narrows the view, so "two\nlines" stays in the text. Doubled
  // quotes and the CR LF turned into LF change the bytes, so those two fields must be copies.
  const Want kWant[] = {{"plain", true},    {"quoted, plain", true},
                        {"a \"b\"", false}, {"two\nlines", true},
                        {"cr\nlf", false},  {"", true},
                        {"", true}};
  // Has to stop the test on a mismatch, because the loop indexes kWant by the record's size.
  ASSERT_EQ(record.size(), std::size(kWant));
  for (std::size_t i = 0; i < record.size(); ++i) {
    EXPECT_EQ(record[i], kWant[i].value) << i;
    EXPECT_EQ(record.InText(i), kWant[i].inText) << i;
    // An empty field has no bytes to locate, so its pointer is left unchecked.
    if (record.InText(i) && !record[i].empty()) {
      EXPECT_GE(record[i].data(), text.data()) << i;
      EXPECT_LE(record[i].data() + record[i].size(), text.data() + text.size()) << i;
    }
  }
}

TEST(CsvReaderTest, ReadsRecordsThenTheEndOrTheFirstError) {
  struct Case {
    std::string text;
    std::size_t records;  // read before the end or the error
    std::string error;    // empty: the text ends without one
  };
  // Blank lines are skipped, hence two records in the second row. The first record fixes the field
  // count. Columns start at 1: in c,d"e the quote is column 4, and an unclosed a,"b is reported at
  // column 5, one past its four characters.
  const Case cases[] = {
      {"", 0, ""},
      {"a,b\r\n\n\nc,d", 2, ""},
      {"a,b\nc\n", 1, "record on line 2: wrong number of fields"},
      {"a,b\nc,d\"e\n", 1, "parse error on line 2, column 4: bare \" in non-quoted-field"},
      {"a,\"b\nc\"x\n", 0,
       "record on line 1; parse error on line 2, column 2: extraneous or missing \" in "
       "quoted-field"},
      {"a,\"b", 0, "parse error on line 1, column 5: extraneous or missing \" in quoted-field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.text));
    CsvReader reader(c.text);
    CsvRecord record;
    std::size_t records = 0;
    // Declared outside the loop because the read that ends it carries the status and error checked
    // below.
    CsvRead read;
    while ((read = reader.Read(&record)).status == CsvStatus::kRecord) ++records;
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(read.status, c.error.empty() ? CsvStatus::kEnd : CsvStatus::kError);
    EXPECT_EQ(read.error, c.error);
  }
}

}  // namespace
}  // namespace kestrune
