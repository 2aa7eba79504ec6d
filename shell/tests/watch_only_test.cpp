// The watch-only export on the recovered-key file of the core's fixture: each
// public key is checked against its address, and no key text comes out; and
// the descriptors' checksums.
#include "commands/watch_only.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/descriptor_checksum.h"

namespace kestrune::shell {
namespace {

std::string FixtureKeys() {
  std::ifstream in(KESTRUNE_CORE_FIXTURES_DIR "/public-1/expected-recovered.csv", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The Sk field of each record line: the last field after the last comma.
std::vector<std::string> SecretsOf(const std::string& text) {
  std::vector<std::string> secrets;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    const auto comma = line.rfind(',');
    if (comma != std::string::npos && line.size() - comma > 40)
      secrets.push_back(line.substr(comma + 1));
  }
  return secrets;
}

// Replaces the first occurrence of `from` by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  text.replace(text.find(from), from.size(), to);
  return text;
}

TEST(CliWatchOnly, NoKeyTextInTheExport) {
  const std::string keys = FixtureKeys();
  const auto built = WatchOnlyJson(keys);
  ASSERT_EQ(built.index(), 0u) << std::get<1>(built);
  const std::string& json = std::get<0>(built);
  const auto secrets = SecretsOf(keys);
  ASSERT_GT(secrets.size(), 30u);
  for (const std::string& secret : secrets) EXPECT_EQ(json.find(secret), std::string::npos);
}

// A record whose address is not its key's, in each family: refused, naming
// the record and the address, never the key.
TEST(CliWatchOnly, RefusesAKeyThatDoesNotGiveItsAddress) {
  const std::string keys = FixtureKeys();
  struct Case {
    const char* family;
    std::string address, other;
  };
  const Case cases[] = {
      {"EVM", "0x6747D15b006Bc5468d5B71601fA3Fb4957F1BA3c",
       "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed"},
      {"Tron", "TV84H7RT2wjVQu6wQMDiV5ih7gikwiFChi", "TR7NHqjeKQxGTCi8q8ZY4pL8otSzgjLj6t"},
      {"Bitcoin", "bc1q5g4g6dchakwhvl0x8jwlz9l4wgyarsmypjfy2k",
       "bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq"},
      {"Solana", "EGpha5K5fp2G3sM89nD4oKH1aw3osiu7uX5Lwt5Fpj9q",
       "11111111111111111111111111111111"},
  };
  for (const Case& c : cases) {
    const std::string changed = Replaced(keys, c.address, c.other);
    const auto built = WatchOnlyJson(changed);
    ASSERT_EQ(built.index(), 1u) << c.family;
    const std::string& error = std::get<1>(built);
    EXPECT_NE(error.find("条记录：私钥与地址 " + c.other + " 不符"), std::string::npos)
        << c.family << ": " << error;
    for (const std::string& secret : SecretsOf(keys))
      EXPECT_EQ(error.find(secret), std::string::npos);
  }
}

// Checksums that Bitcoin Core computes for the same descriptors.
TEST(DescriptorChecksum, MatchesKnownDescriptors) {
  const std::pair<const char*, const char*> cases[] = {
      {"raw(deadbeef)", "89f8spxm"},
      {"addr(mkmZxiEcEd8ZqjQWVZuC6so5dFMKEFpN2j)", "02wpgw69"},
  };
  for (const auto& [descriptor, checksum] : cases) {
    EXPECT_EQ(DescriptorChecksum(descriptor), checksum) << descriptor;
  }
  EXPECT_EQ(WithDescriptorChecksum("raw(deadbeef)"), "raw(deadbeef)#89f8spxm");
  // A character outside the set has no checksum.
  EXPECT_FALSE(DescriptorChecksum("raw(dead\nbeef)\n"));
  EXPECT_FALSE(DescriptorChecksum("wpkh(\xc3\xa9)"));
}

}  // namespace
}  // namespace kestrune::shell
