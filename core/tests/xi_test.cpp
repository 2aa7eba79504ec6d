// Mnemonic to share record, the Ed25519 share values, and the group public
// keys of single secrets.
#include "manager/xi.h"

#include <gtest/gtest.h>

#include <string>

#include "crypto/ed25519.h"
#include "manager/edwards.h"
#include "shares_helpers.h"

namespace kestrune::manager {
namespace {

using namespace kestrune::testing;  // the shares tests' helpers

// Expected values computed with an independent implementation over general
// BIP39, hash and curve libraries.
struct PartyCase {
  const char* name;
  std::string_view mnemonic;
  // Read through ScalarFromHex, so a short form such as 01 is enough. Row 0 is the exception:
  // another test compares its text with HexEncode output, so it must keep all 64 lower-case
  // digits.
  const char* xi;
  const char* share_id;
  // Expected xi after genEddXis. The identifier has no second column because the conversion must
  // carry it over unchanged.
  const char* edd_xi;
};

// Other tests pick rows by position: 0 for two leading zero bytes, 1 for share value 1, 3 for a
// good 12-word mnemonic, 4 for 12 words with a leading zero byte. Add new rows at the end, or
// those tests will check the wrong values.
const PartyCase kParties[] = {
    {"24 words, two leading zero bytes",
     "abandon agree hole marble exact wild broccoli ahead demise foot brave wonder weekend animal "
     "mimic master filter design carbon crystal rookie group knife vicious",
     "0000a1b2c3d4e5f60718293a4b5c6d7e8f9012233445566778899aabbccddeef",
     "f72cca853d350b3d47f129a921f38776d6544278555713d659ab685fbe0c0173",
     "090d35d01597851075c7a17e332332877016cdeb43601f74aa428d7876eac587"},
    {"24 words, share value 1",
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
     "abandon diesel",
     "01", "4947adf1f318b37b8901b4c314a1b899873b9c10348a5f31e94e2a8914a0be75",
     "0cb5abf6ad79fbf5abbccafcc269d85b30f9996ffd2d74c7bdb45cdead712ba5"},
    {"24 words, share value n - 1",
     "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo word priority hover one trouble parent target "
     "virus rug snack brass agree alpha",
     "fffffffffffffffffffffffffffffffebaaedce6af48a03bbfd25e8cd0364140",
     "4f565784249fcf55d48f896fd063032cf4893b6b78af4725af4dc9262b5ffaca",
     "0776e621c52fa25f2acfcad019824a3a7b2bcf66ef0ea318535f9b45dd510fcd"},
    {"12 words", "legal winner thank year wave sausage worth useful legal winner thank yellow",
     "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f",
     "eb0989bb3cfa493c60a97e0dc4027be5e0aa3f0b7152366b7e67a0e5fc2929df",
     "03d9bb181f07605bde5dc1cea55346b081fa934fc64a461260e6c3f2711b9275"},
    {"12 words, leading zero byte",
     "abandon amount liar amount expire adjust cage candy arch gather drum buyer",
     "000102030405060708090a0b0c0d0e0f",
     "8d476ff38069a2940023f0de7593349a012b05a6f52910482baba04bc1e13f2f",
     "0ed88dcbc0a4c65b04ff98cce227cfcac3c29a463c1bf6007972c03536a3649a"},
    {"18 words",
     "letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount "
     "doctor acoustic avoid letter always",
     "808080808080808080808080808080808080808080808080",
     "e28e31cae4d43f8ec952d529d284690044a85d2ec6ef839365e6e01e38ea6410",
     "090e8e30ac5db5644af3a67d4d7c86bd5cd526de73f823ced37ed746ae5ea72d"},
};

TEST(XiTest, MnemonicGivesShareIdentifierAndEd25519Share) {
  // Gathers the records so that genEddXis converts the whole table in one call. ASSERT_TRUE leaves
  // the test at the first failure, so value() is not read from a failed result and records[i]
  // keeps matching kParties[i].
  std::vector<Xi> records;
  for (const PartyCase& c : kParties) {
    SCOPED_TRACE(c.name);
    const auto r = mnemonicToXi(c.mnemonic);
    ASSERT_TRUE(r.ok()) << LogMsgOf(r);
    EXPECT_EQ(r.value().xi, ScalarFromHex(c.xi));
    EXPECT_EQ(r.value().shareId, ScalarFromHex(c.share_id));
    records.push_back(r.value());
  }
  const auto edd = genEddXis(records);
  ASSERT_EQ(edd.size(), records.size());
  for (std::size_t i = 0; i < edd.size(); ++i) {
    SCOPED_TRACE(kParties[i].name);
    EXPECT_EQ(edd[i].xi, ScalarFromHex(kParties[i].edd_xi));
    EXPECT_EQ(edd[i].shareId, records[i].shareId);
  }
}

TEST(XiTest, ShortAndZeroLedValuesKeepTheirZeroBytesIn32ByteForm) {
  // 12 words: at most 128 bits, the 32-byte form starts with 16 zero bytes
  // (17 here, the entropy itself starting with one).
  const auto twelve = mnemonicToXi(kParties[4].mnemonic);
  ASSERT_TRUE(twelve.ok());
  // The entropy is 00 01 02 ... 0f. Below its leading 01 stand 14 whole bytes, so the value has 14
  // * 8 + 1 = 113 bits.
  EXPECT_LE(mpz_sizeinbase(twelve.value().xi.get_mpz_t(), 2), 128u);
  EXPECT_EQ(HexEncode(BigIntTo32Bytes(twelve.value().xi)),
            "00000000000000000000000000000000000102030405060708090a0b0c0d0e0f");
  const auto lead = mnemonicToXi(kParties[0].mnemonic);
  ASSERT_TRUE(lead.ok());
  // Compares text rather than numbers: leading zero bytes vanish in a Scalar, so a numeric
  // comparison would not notice their loss.
  EXPECT_EQ(HexEncode(BigIntTo32Bytes(lead.value().xi)), kParties[0].xi);
}

TEST(XiTest, MnemonicFailures) {
  struct Case {
    const char* name;
    std::string_view mnemonic;
    std::string log;
  };
  // Prefix for the rows whose words decode but whose value lies outside 1 to n - 1; rows rejected
  // while reading the words carry the bip39 prefix instead. The row ending in "cheap" gives n, one
  // above the kParties row ending in "alpha", so the two tables pin the upper limit from both
  // sides.
  const std::string key = "new party id key error:get ecdsa pri key failed: ";
  const Case cases[] = {
      {"zero entropy",
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon art",
       key + "invalid private key, zero or negative"},
      {"share value n",
       "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo word priority hover one trouble parent target "
       "virus rug snack brass agree cheap",
       key + "invalid private key, >=N"},
      {"share value 2^256 - 1",
       "zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo "
       "zoo vote",
       key + "invalid private key, >=N"},
      {"no words", "", "bip39 mnemonic error:Invalid mnenomic"},
      {"unknown word",
       "legal winner thank year wave sausage worth useful legal winner thank Yellow",
       "bip39 mnemonic error:word `Yellow` not found in reverse map"},
      {"checksum", "legal winner thank year wave sausage worth useful legal winner thank zoo",
       "bip39 mnemonic error:Checksum incorrect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = mnemonicToXi(c.mnemonic);
    // The log names the cause, while the message is the same constant for every row.
    EXPECT_EQ(LogMsgOf(r), c.log);
    EXPECT_EQ(MsgOf(r), testing::kMnemonicMsg);
  }
}

TEST(XiTest, ListStopsAtTheFirstBadMnemonic) {
  const std::string_view good = kParties[3].mnemonic;
  const std::string_view checksum =
      "legal winner thank year wave sausage worth useful legal winner thank zoo";
  // The valid twelve words plus one. 13 is not a BIP39 word count, so this entry fails with a
  // different log than the checksum entry, and that difference tells which of the two was reached
  // first.
  const std::string_view thirteen =
      "legal winner thank year wave sausage worth useful legal winner thank yellow legal";
  struct Case {
    std::vector<std::string_view> list;
    std::string log;
  };
  // The first two rows swap the bad entries and the expected log swaps with them, so the earliest
  // fault wins rather than a fixed order of kinds. In the last row a repeated good mnemonic does
  // not stop the list before the bad third entry.
  const Case cases[] = {
      {{good, checksum, thirteen}, "bip39 mnemonic error:Checksum incorrect"},
      {{good, thirteen, checksum}, "bip39 mnemonic error:Invalid mnenomic"},
      {{thirteen, good, checksum}, "bip39 mnemonic error:Invalid mnenomic"},
      {{good, good, checksum}, "bip39 mnemonic error:Checksum incorrect"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogMsgOf(mnemonicsToXis(c.list)), c.log);

  const std::vector<std::string_view> three = {kParties[0].mnemonic, kParties[3].mnemonic,
                                               kParties[0].mnemonic};
  const auto ok = mnemonicsToXis(three);
  ASSERT_TRUE(ok.ok());
  ASSERT_EQ(ok.value().size(), 3u);
  EXPECT_EQ(ok.value()[0].xi, ScalarFromHex(kParties[0].xi));
  EXPECT_EQ(ok.value()[1].xi, ScalarFromHex(kParties[3].xi));
  // The same mnemonic twice gives two equal records; no duplicate test here.
  EXPECT_EQ(ok.value()[2].xi, ok.value()[0].xi);
  EXPECT_EQ(ok.value()[2].shareId, ok.value()[0].shareId);
}

TEST(XiTest, Ed25519ConversionKeepsOrderAndIsRepeatable) {
  // Each entry is {xi, shareId}. The first and third hold xi 5 under different identifiers, so
  // their equal results below show that the identifier has no part in the converted value.
  const std::vector<Xi> in = {{ScalarFromHex("05"), ScalarFromHex("0a")},
                              {ScalarFromHex("01"), ScalarFromHex("0b")},
                              {ScalarFromHex("05"), ScalarFromHex("0c")}};
  const auto once = genEddXis(in);
  const auto twice = genEddXis(in);
  ASSERT_EQ(once.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(once[i].shareId, in[i].shareId);
    // A random or carried-over input to the conversion would make the two calls differ.
    EXPECT_EQ(once[i].xi, twice[i].xi);
    EXPECT_LT(once[i].xi, EdOrder());
  }
  EXPECT_EQ(once[0].xi, once[2].xi);
  EXPECT_NE(once[0].xi, once[1].xi);
  EXPECT_EQ(in[0].xi, 5);  // input left as it was
  EXPECT_EQ(once[1].xi, ScalarFromHex(kParties[1].edd_xi));
}

// Coordinates of the secp256k1 base point G, which secret 1 must give.
const char* kGx = "79be667ef9dcbbac55a06295ce870b07029bfcdb2dce28d959f2815b16f81798";
const char* kGy = "483ada7726a3c4655da4fbfc0e1108a8fd17b448a68554199c47d08ffb10d4b8";

TEST(GroupKeyTest, Secp256k1PublicKeyAndFailures) {
  const auto g = xiToEcdsaPkEcPoint(1);
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g.value().curve, Curve::Secp256k1);
  EXPECT_EQ(g.value().x, ScalarFromHex(kGx));
  EXPECT_EQ(g.value().y, ScalarFromHex(kGy));
  // n·G is the identity, so (n - 1)·G = -G: the same x, with y replaced by p - y.
  const auto minus_g = xiToEcdsaPkEcPoint(SecpOrder() - 1);
  ASSERT_TRUE(minus_g.ok());
  EXPECT_EQ(minus_g.value().x, ScalarFromHex(kGx));
  EXPECT_EQ(minus_g.value().y, FieldPrime(Curve::Secp256k1) - ScalarFromHex(kGy));

  const std::string p = "new ecdsa private key error:";
  // 2^256 is above N too, yet the length text is expected, so the size has to be tested before the
  // range.
  const std::pair<Scalar, std::string> cases[] = {
      {0, p + "invalid private key, zero or negative"},
      {SecpOrder(), p + "invalid private key, >=N"},
      {Pow2(256), p + "invalid private key, length is not 32 bytes"},
  };
  for (const auto& [secret, log] : cases) {
    const auto r = xiToEcdsaPkEcPoint(secret);
    EXPECT_EQ(LogMsgOf(r), log);
    EXPECT_EQ(MsgOf(r), derr::kGenericFailureMsg);
  }
}

TEST(GroupKeyTest, Edwards25519PublicKeyAndFailures) {
  const Scalar bx("15112221349535400772501151409588531511454012693041857206046113283949847762202");
  const Scalar by("46316835694926478169428394003475163141307993866256225615783033603165251855960");
  const auto b = xiToEddsaPkEcPoint(1);
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(b.value().curve, Curve::Edwards25519);
  EXPECT_EQ(b.value().x, bx);
  EXPECT_EQ(b.value().y, by);
  // (l - 1)·B = -B, and on this Edwards curve negation flips x and keeps y, the reverse of the
  // secp256k1 case above.
  const auto minus_b = xiToEddsaPkEcPoint(EdOrder() - 1);
  ASSERT_TRUE(minus_b.ok());
  EXPECT_EQ(minus_b.value().x, FieldPrime(Curve::Edwards25519) - bx);
  EXPECT_EQ(minus_b.value().y, by);

  const std::string p = "new eddsa private key error:";
  // The last two rows sit on either side of the size limit: 2^256 - 1 still fits in 32 bytes and
  // reaches the subgroup test, while 2^256 needs 33 and is refused for its size.
  const std::pair<Scalar, std::string> cases[] = {
      {0, p + "zero or negative scalar"},
      // l itself passes the range test; l·B is the identity.
      {EdOrder(), p + "scalarbase mult failure to get pubkey"},
      {EdOrder() + 1, p + "not on subgroup (>N)"},
      {Pow2(256) - 1, p + "not on subgroup (>N)"},
      {Pow2(256), p + "bad private scalar size"},
  };
  for (const auto& [secret, log] : cases) {
    const auto r = xiToEddsaPkEcPoint(secret);
    EXPECT_EQ(LogMsgOf(r), log);
    EXPECT_EQ(MsgOf(r), derr::kGenericFailureMsg);
  }
}

TEST(GroupKeyTest, Edwards25519KeyIsThePlainMultipleNotTheSeedKey) {
  const Scalar s = ScalarFromHex(kParties[0].edd_xi);
  const auto point = xiToEddsaPkEcPoint(s);
  ASSERT_TRUE(point.ok());
  // Ed25519 key generation from a seed hashes the seed and clamps the result before multiplying.
  // The share is already the scalar, so reading its 32 bytes as a seed must give a different key.
  const auto seed = BigIntTo32Bytes(s);
  EXPECT_NE(EdEncode(point.value().x, point.value().y),
            crypto::ed25519::SeedPublicKey(std::span(seed).first<32>()));
}

}  // namespace
}  // namespace kestrune::manager
