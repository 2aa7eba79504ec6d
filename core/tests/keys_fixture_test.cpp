// The recovery fixtures, record by record: each address secret from the
// group keys and the path, then each key text from the formatter of the
// record's chain tag, so a fault shows at the step where it starts.
#include <gtest/gtest.h>

#include "keys_test_util.h"
#include "manager/chainid.h"
#include "manager/derivation_path.h"
#include "manager/sk.h"
#include "testdata.h"

namespace kestrune::manager {
namespace {

using kestrune::testing::Hex32;
using kestrune::testing::ReadCsv;
using kestrune::testing::ReadTestFile;
using kestrune::testing::ReadTestJson;
using kestrune::testing::ScalarFromHex;

struct GroupKey {
  Scalar secret;
  CurvePoint pk;
};

GroupKey GroupOf(const nlohmann::json& j, Curve curve) {
  const auto pk = NewECPoint(curve, ScalarFromHex(j["groupPublicKey"]["x"].get<std::string>()),
                             ScalarFromHex(j["groupPublicKey"]["y"].get<std::string>()));
  EXPECT_TRUE(pk);
  return {ScalarFromHex(j["groupSecret"].get<std::string>()), *pk};
}

Result<SecureString> KeyText(std::string_view chain, std::span<const std::uint8_t> key,
                             std::string_view address) {
  if (ChainID.IsSolana(chain)) return bytesToSolPrivateKey(key, address);
  if (ChainID.IsEvm(chain)) return bytesToEvmPrivateKey(key, address);
  if (ChainID.IsTron(chain)) return bytesToTronPrivateKey(key, address);
  if (chain == "btc--1") return bytesToBtcPrivateKey(key, address, kBtcMainNet);
  if (chain == "btc--3") return bytesToBtcPrivateKey(key, address, kBtcTestNet3);
  return derr::ErrUnsupportedChainID(chain);
}

TEST(KeysFixtureTest, EveryRecordsAddressSecretAndKeyText) {
  for (const std::string name : {"public-1", "public-2", "public-3"}) {
    const auto inter = ReadTestJson("fixtures/" + name + "/intermediate.json");
    const GroupKey secp = GroupOf(inter["secp256k1"], Curve::Secp256k1);
    const GroupKey ed = GroupOf(inter["edwards25519"], Curve::Edwards25519);
    const auto& records = inter["addressSecrets"];
    // Header, one row per record (Wallet, Chain, Address, Sk), tip line.
    const auto rows = ReadCsv(ReadTestFile("fixtures/" + name + "/expected-recovered.csv"));
    ASSERT_EQ(rows.size(), records.size() + 2) << name;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string chain = records[i]["chain"].get<std::string>();
      SCOPED_TRACE(name + " record " + std::to_string(i + 1) + " (" + chain + ")");
      const auto& row = rows[i + 1];
      ASSERT_EQ(row.size(), 4u);
      ASSERT_EQ(row[1], chain);
      const GroupKey& group = ChainID.IsSolana(chain) ? ed : secp;
      const auto secret =
          updateXiByDerivationPath(group.secret, group.pk, records[i]["path"].get<std::string>());
      ASSERT_TRUE(secret);
      EXPECT_EQ(Hex32(secret.value()), records[i]["addressSecret"].get<std::string>());
      const auto sk = KeyText(chain, BigIntTo32Bytes(secret.value()), row[2]);
      ASSERT_TRUE(sk) << sk.error().Text();
      EXPECT_EQ(std::string(sk.value().begin(), sk.value().end()), row[3]);
    }
  }
}

}  // namespace
}  // namespace kestrune::manager
