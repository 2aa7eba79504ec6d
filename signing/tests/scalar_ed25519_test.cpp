// Ed25519 from a raw scalar: the public key and signatures of RFC 8032's
// first key (its seed expanded and clamped here, then reduced to the scalar
// the recovered-key file would hold), verified by libsodium's standard
// verifier; the Solana keys of the saved fixture file, whose addresses are
// their public keys; and the scalars refused.
#include "solana/scalar_ed25519.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <sstream>
#include <string>

#include "common/base58.h"
#include "common/csv_reader.h"
#include "common/hex.h"
#include "common/testing/seed_scalar.h"
#include "keys/recovered_keys.h"

namespace kestrune::signing {
namespace {

std::span<const std::uint8_t> Str(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

bool Verifies(const Ed25519Signature& sig, std::span<const std::uint8_t> message,
              const Ed25519PublicKey& pub) {
  return crypto_sign_verify_detached(sig.data(), message.data(), message.size(), pub.data()) == 0;
}

// The scalar a of an RFC 8032 seed, reduced mod ℓ (same point), big-endian.
SecureBytes ScalarOfSeed(std::string_view seedHex) {
  return kestrune::testing::ScalarOfSeed(HexDecode(seedHex).value());
}

TEST(ScalarEd25519Test, SignsAsTheStandardVerifierExpects) {
  const SecureBytes a =
      ScalarOfSeed("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
  const auto pub = ScalarPublicKey(a);
  ASSERT_TRUE(pub);
  EXPECT_EQ(HexEncode(*pub), "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  for (const std::string_view message : {"", "abc", "a Solana message of some length ........"}) {
    const auto sig = SignWithScalar(a, Str(message));
    ASSERT_TRUE(sig) << message;
    EXPECT_TRUE(Verifies(*sig, Str(message), *pub)) << message;
    EXPECT_EQ(SignWithScalar(a, Str(message)), sig) << "deterministic";
    auto bent = *sig;
    bent[40] ^= 1;
    EXPECT_FALSE(Verifies(bent, Str(message), *pub));
  }
  // Another message, another nonce: R differs.
  const auto one = SignWithScalar(a, Str("one")), two = SignWithScalar(a, Str("two"));
  EXPECT_FALSE(std::equal(one->begin(), one->begin() + 32, two->begin()));
}

TEST(ScalarEd25519Test, SignsWithTheSavedFilesSolanaKeys) {
  std::ifstream in(std::string(KESTRUNE_CORE_FIXTURES_DIR) + "/public-1/expected-recovered.csv");
  std::stringstream text;
  text << in.rdbuf();
  const std::string file = text.str();
  const auto keys = std::get<RecoveredKeys>(ReadRecoveredKeys(file));
  CsvReader reader(file);
  CsvRecord row;
  reader.Read(&row);
  int solana = 0;
  while (reader.Read(&row).status == CsvStatus::kRecord && row.size() == 4) {
    if (!row[1].starts_with("solana")) continue;
    ++solana;
    const RecoveredKey* key = keys.Find(KeyFamily::kSolana, row[2]);
    ASSERT_NE(key, nullptr);
    const auto pub = ScalarPublicKey(key->key);
    ASSERT_TRUE(pub);
    const SecureString address = Base58Encode(*pub);
    EXPECT_EQ(std::string_view(address), row[2]);
    const auto sig = SignWithScalar(key->key, Str("transfer"));
    ASSERT_TRUE(sig);
    EXPECT_TRUE(Verifies(*sig, Str("transfer"), *pub));
  }
  EXPECT_GE(solana, 3);
}

TEST(ScalarEd25519Test, RefusesScalarsOutOfRange) {
  const std::string order = "1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3ed";
  const std::string above = "1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3ee";
  const std::string top = "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff";
  for (const std::string& hex : {std::string(64, '0'), order, above, top}) {
    const auto scalar = HexDecode<SecureBytes>(hex).value();
    EXPECT_FALSE(ScalarPublicKey(scalar)) << hex;
    EXPECT_FALSE(SignWithScalar(scalar, Str("m"))) << hex;
  }
  EXPECT_FALSE(ScalarPublicKey(SecureBytes(31, 1)));
  // ℓ - 1 is the largest scalar taken.
  const auto last =
      HexDecode<SecureBytes>("1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3ec")
          .value();
  const auto sig = SignWithScalar(last, Str("m"));
  ASSERT_TRUE(sig);
  EXPECT_TRUE(Verifies(*sig, Str("m"), ScalarPublicKey(last).value()));
}

}  // namespace
}  // namespace kestrune::signing
