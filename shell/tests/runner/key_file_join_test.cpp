// The join of chunks' recovered-key file texts: one header, the key records
// in the order added, one tip, whether the size foreseen from the first
// chunk holds the rest or falls short; texts not framed as key files refused.
#include "runner/key_file_join.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/key_file.h"

namespace kestrune::shell {
namespace {

// The framing pieces that the cases put around bare records. The tip needs its own line end, which
// the second test cuts off to spoil the frame.
const std::string kHeader = "Wallet,Chain,Address,Sk\n";
const std::string kTip = std::string(kSkCsvTip) + "\n";

// Frames the records as a whole key file. The "log " prefix keeps log_msg different from msg, so a
// join that mixed up the two fields would show.
RecoverResult KeyFile(const std::string& records, const std::string& msg = "") {
  RecoverResult r;
  r.ok = true;
  r.data = SecureString(kHeader + records + kTip);
  r.msg = SecureString(msg);
  r.log_msg = SecureString("log " + msg);
  return r;
}

std::string Rows(const std::string& row, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += row;
  return out;
}

TEST(KeyFileJoin, JoinsRecordsInOrderWhateverTheFirstChunkForetold) {
  struct Chunk {
    std::string records;
    std::size_t wallet_bytes;  // the chunk's share of the wallet text
  };
  struct Case {
    const char* label;
    std::size_t wallet_bytes;
    std::vector<Chunk> chunks;
  };
  const std::string row = "w,btc,addr,00ff\n";
  // A row is 16 bytes for 100 of the 300 wallet bytes, which foretells about 48 bytes of records.
  // In the second case the middle chunk alone brings 12 * 16 = 192, so the text must grow past the
  // size foreseen.
  const Case cases[] = {
      {"chunks alike: the size foreseen holds them", 300, {{row, 100}, {row, 100}, {row, 100}}},
      {"a later chunk far larger than the first foretold, a small one after it",
       300,
       {{row, 100}, {Rows(row, 12), 100}, {"w,sol,x,1\n", 100}}},
      {"a chunk with no key record between others", 300, {{row, 100}, {"", 100}, {row, 100}}},
      {"one chunk", 100, {{row + row, 100}}},
  };
  for (const Case& c : cases) {
    KeyFileJoin join(c.wallet_bytes);
    std::string expected = kHeader;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      ASSERT_TRUE(join.Add(KeyFile(c.chunks[i].records, "msg " + std::to_string(i)),
                           c.chunks[i].wallet_bytes))
          << c.label;
      expected += c.chunks[i].records;
    }
    expected += kTip;
    const auto joined = join.Finish();
    ASSERT_TRUE(joined.has_value()) << c.label;
    EXPECT_TRUE(joined->ok) << c.label;
    EXPECT_EQ(std::string(joined->data), expected) << c.label;
    // The messages are not joined: those of the first chunk stand for the whole.
    EXPECT_EQ(joined->msg, "msg 0") << c.label;
    EXPECT_EQ(joined->log_msg, "log msg 0") << c.label;
  }
}

TEST(KeyFileJoin, RefusesTextsNotFramedAsKeyFiles) {
  RecoverResult no_tip = KeyFile("w,btc,addr,00ff\n");
  // Only the last line end goes; the tip's words stay.
  no_tip.data.resize(no_tip.data.size() - 1);
  RecoverResult no_header = KeyFile("w,btc,addr,00ff\n");
  no_header.data.erase(0, 1);
  // Its ok is true, so the refusal comes from the empty text and not from a failed result.
  RecoverResult empty;
  empty.ok = true;
  for (RecoverResult* r : {&no_tip, &no_header, &empty}) {
    KeyFileJoin join(100);
    // A well-framed chunk goes in first, so that the refusal falls on the second one.
    EXPECT_TRUE(join.Add(KeyFile("w,eth,a,01\n"), 50));
    EXPECT_FALSE(join.Add(std::move(*r), 50)) << "size " << r->data.size();
  }
  EXPECT_FALSE(KeyFileJoin(100).Finish().has_value()) << "nothing added";
}

}  // namespace
}  // namespace kestrune::shell
