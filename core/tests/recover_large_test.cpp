// Recover on wallet files of more records than it holds at once: the same
// envelope as the whole-list pipeline (NewAddressList, DoRecover, ToSkCsv),
// with records in file order and failures in the same order of precedence.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "common/testing/testdata.h"
#include "derr/envelope.h"
#include "kestrune_core.h"
#include "manager/manager.h"
#include "types/types.h"

namespace kestrune {
namespace {

using testing::ReadTestFile;
using testing::ReadTestShares;

// More than one batch of Recover's (1024 records).
constexpr int kCopies = 27;  // of the fixture's 40 records

// Recover hands back a C string that its caller releases with free, so the default delete of
// unique_ptr would be the wrong match. unique_ptr skips the deleter for a null pointer.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

// Offers two routes to an envelope for the same CSV text, Recovered through the C interface and
// WholeList through the C++ steps, along with the pieces needed to build large files from one
// small wallet.
class RecoverLargeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shares_ = ReadTestShares("fixtures/public-1/shares.txt");
    const std::string wallet = ReadTestFile("fixtures/public-1/wallet.csv");
    // The header keeps its newline and is held apart from the records, so that a file with many
    // copies of the body still has a single header. Copies joins bodies with nothing between them,
    // so the fixture has to end in a newline.
    header_ = wallet.substr(0, wallet.find('\n') + 1);
    body_ = wallet.substr(header_.size());
  }

  std::string Recovered(const std::string& csv) const {
    // The pointer is owned at once, and a null result becomes an empty string, which then fails
    // the comparison in the test instead of crashing it.
    std::unique_ptr<char, FreeDeleter> env(
        Recover(shares_[0].c_str(), shares_[1].c_str(), shares_[2].c_str(), csv.c_str()));
    return env ? std::string(env.get()) : std::string();
  }

  // The envelope of the whole-list pipeline on csv.
  std::string WholeList(const std::string& csv) const {
    // Each step returns its own error envelope before the next one starts. A reading error
    // anywhere in the file therefore takes precedence over a record that fails in DoRecover, even
    // an earlier record.
    auto list = types::NewAddressList(csv);
    if (!list) return std::string(derr::EnvelopeText("", list.error()));
    const std::array<std::string_view, 3> mnemonics{shares_[0], shares_[1], shares_[2]};
    auto recovered = manager::DoRecover(mnemonics, std::move(list).value());
    if (!recovered) return std::string(derr::EnvelopeText("", recovered.error()));
    auto text = types::ToSkCsv(recovered.value());
    if (!text) return std::string(derr::EnvelopeText("", text.error()));
    return std::string(derr::EnvelopeText(text.value(), std::nullopt));
  }

  std::string Copies(int n) const {
    std::string out;
    for (int i = 0; i < n; ++i) out += body_;
    return out;
  }

  std::array<SecureString, 3> shares_;
  std::string header_, body_;
};

TEST_F(RecoverLargeTest, EveryRecordInFileOrder) {
  const std::string recovered = ReadTestFile("fixtures/public-1/expected-recovered.csv");
  const std::size_t rowsAt = recovered.find('\n') + 1;
  // The search starts before the final newline, so it finds the start of the last line. In
  // "h\na\nb\ntip\n" it stops at index 5 and tipAt is 6, leaving "tip\n" as the closing line.
  const std::size_t tipAt = recovered.rfind('\n', recovered.size() - 2) + 1;
  std::string data = recovered.substr(0, rowsAt);
  // Only the rows between header and closing line repeat. 27 copies of 40 records make 1080, so
  // the last 56 fall past the first 1024 and show whether order holds across the batch border.
  for (int i = 0; i < kCopies; ++i) data += recovered.substr(rowsAt, tipAt - rowsAt);
  data += recovered.substr(tipAt);

  const std::string got = Recovered(header_ + Copies(kCopies));
  // Compare without dumping keys into the log on a mismatch.
  EXPECT_TRUE(got == std::string(derr::EncodeEnvelope(data, "", "", true)))
      << "envelope differs (size " << got.size() << ")";
}

TEST_F(RecoverLargeTest, FailuresAsInTheWholeList) {
  const std::string badAddress = "w,e,d,evm,0x0000000000000000000000000000000000000000,main/1/0\n";
  const std::string badChain = "w,e,d,btc,bc1q,main/1/0\n";
  const std::string shortRecord = "w,e,d\n";
  // No expected text is written here; WholeList supplies it. The first case puts its bad record at
  // 26 * 40 + 1 = 1041, past the first batch, and the last case has a failing first record and a
  // short one at position 1082.
  const struct {
    const char* name;
    std::string csv;
  } cases[] = {
      {"address mismatch in a later batch", header_ + Copies(kCopies - 1) + badAddress + body_},
      {"unsupported chain in a later batch", header_ + Copies(kCopies) + badChain},
      {"two failing records: the first one", header_ + Copies(kCopies) + badChain + badAddress},
      {"reading error after a failing record",
       header_ + badAddress + Copies(kCopies) + shortRecord},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string want = WholeList(c.csv);
    // Without this check, a case that succeeded on both routes would compare equal and pass
    // without testing any failure.
    ASSERT_TRUE(want.ends_with(",\"ok\":false}"));
    EXPECT_EQ(Recovered(c.csv), want);
  }
}

}  // namespace
}  // namespace kestrune
