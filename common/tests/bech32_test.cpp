// Bech32 and segwit addresses on the BIP173 vectors.
#include "common/bech32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "common/hex.h"

namespace kestrune {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// BIP173's valid checksums: splitting each at its last "1" and encoding the
// hrp and data part's values again must give the same text (lower case).
TEST(Bech32Test, ReencodesValidChecksums) {
  const std::string kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
  const std::string kCases[] = {
      "A12UEL5L",
      "a12uel5l",
      "an83characterlonghumanreadablepartthatcontainsthenumber1andtheexcludedcharactersbio1tt5tgs",
      "abcdef1qpzry9x8gf2tvdw0s3jn54khce6mua7lmqqqxw",
      "11" + std::string(82, 'q') + "c8247j",
      "split1checkupstagehandshakeupstreamerranterredcaperred2y9e3w",
      "?1ezyfcl",
  };
  for (const std::string& text : kCases) {
    const std::string lower = Lower(text);
    const std::size_t sep = lower.rfind('1');
    std::vector<std::uint8_t> values;
    for (std::size_t i = sep + 1; i + 6 < lower.size(); ++i) {
      values.push_back(static_cast<std::uint8_t>(kCharset.find(lower[i])));
    }
    EXPECT_EQ(Bech32Encode(lower.substr(0, sep), values), lower);
  }
}

// BIP173's and BIP350's valid segwit addresses with their scriptPubKeys
// (version opcode, push length, program): Bech32 for version 0, Bech32m
// from version 1 (Taproot) up.
TEST(Bech32Test, EncodesSegwitAddresses) {
  const std::pair<const char*, const char*> kCases[] = {
      {"BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4",
       "0014751e76e8199196d454941c45d1b3a323f1433bd6"},
      {"tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7",
       "00201863143c14c5166804bd19203356da136c985678cd4d27a1b8c6329604903262"},
      {"tb1qqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesrxh6hy",
       "0020000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433"},
      {"bc1pw508d6qejxtdg4y5r3zarvary0c5xw7kw508d6qejxtdg4y5r3zarvary0c5xw7kt5nd6y",
       "5128751e76e8199196d454941c45d1b3a323f1433bd6751e76e8199196d454941c45d1b3a323f1433bd6"},
      {"BC1SW50QGDZ25J", "6002751e"},
      {"bc1zw508d6qejxtdg4y5r3zarvaryvaxxpcs", "5210751e76e8199196d454941c45d1b3a323"},
      {"tb1pqqqqp399et2xygdj5xreqhjjvcmzhxw4aywxecjdzew6hylgvsesf3hn0c",
       "5120000000c4a5cad46221b2a187905e5266362b99d5e91c6ce24d165dab93e86433"},
      {"bc1p0xlxvlhemja6c4dqv22uapctqupfhlxm9h8z3k2e72q4k9hcz7vqzk5jj0",
       "512079be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798"},
  };
  for (const auto& [address, script] : kCases) {
    const std::string lower = Lower(address);
    const auto bytes = HexDecode(script).value();
    const std::uint8_t version = bytes[0] == 0 ? 0 : static_cast<std::uint8_t>(bytes[0] - 0x50);
    const std::span<const std::uint8_t> program(bytes.data() + 2, bytes.size() - 2);
    EXPECT_EQ(SegwitAddress(lower.substr(0, 2), version, program), lower);
  }
}

}  // namespace
}  // namespace kestrune
