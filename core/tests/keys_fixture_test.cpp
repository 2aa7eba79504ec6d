// The recovery fixtures, record by record: each address secret from the
// group keys and the path, then each key text as the recovery makes it for
// that one record (chain dispatch and formatter), so a fault shows at the
// step where it starts.
#include <gtest/gtest.h>

#include "common/testing/testdata.h"
#include "keys_test_util.h"
#include "manager/chainid.h"
#include "manager/child_offsets.h"
#include "manager/manager.h"

namespace kestrune::manager {
namespace {

using kestrune::testing::Hex32;
using kestrune::testing::ReadCsv;
using kestrune::testing::ReadTestFile;
using kestrune::testing::ReadTestJson;
using kestrune::testing::ScalarFromHex;

GroupKey GroupOf(const nlohmann::json& j, Curve curve) {
  const auto pk = NewECPoint(curve, ScalarFromHex(j["groupPublicKey"]["x"].get<std::string>()),
                             ScalarFromHex(j["groupPublicKey"]["y"].get<std::string>()));
  EXPECT_TRUE(pk);
  return {ScalarFromHex(j["groupSecret"].get<std::string>()), *pk};
}

TEST(KeysFixtureTest, EveryRecordsAddressSecretAndKeyText) {
  for (const std::string name : {"public-1", "public-2", "public-3"}) {
    const auto inter = ReadTestJson("fixtures/" + name + "/intermediate.json");
    const GroupKeys keys{GroupOf(inter["secp256k1"], Curve::Secp256k1),
                         GroupOf(inter["edwards25519"], Curve::Edwards25519)};
    const auto& records = inter["addressSecrets"];
    // Header, one row per record (Wallet, Chain, Address, Sk), tip line.
    const auto rows = ReadCsv(ReadTestFile("fixtures/" + name + "/expected-recovered.csv"));
    ASSERT_EQ(rows.size(), records.size() + 2) << name;
    for (std::size_t i = 0; i < records.size(); ++i) {
      const std::string chain = records[i]["chain"].get<std::string>();
      SCOPED_TRACE(::testing::Message() << name << " record " << i + 1 << " (" << chain << ")");
      const auto& row = rows[i + 1];
      ASSERT_EQ(row.size(), 4u);
      ASSERT_EQ(row[1], chain);
      const std::string path = records[i]["path"].get<std::string>();
      const GroupKey& group = ChainID.IsSolana(chain) ? keys.eddsa : keys.ecdsa;
      const auto secret = updateXiByDerivationPath(group.secret, group.publicKey, path);
      ASSERT_TRUE(secret);
      EXPECT_EQ(Hex32(secret.value()), records[i]["addressSecret"].get<std::string>());
      types::AddressList record(1);
      record[0].Chain = chain;
      record[0].Address = row[2];
      record[0].Path = path;
      const Status done = recoverRecords(keys, record);
      ASSERT_TRUE(done) << done.error().Text();
      EXPECT_EQ(std::string(record[0].Sk.begin(), record[0].Sk.end()), row[3]);
    }
  }
}

}  // namespace
}  // namespace kestrune::manager
