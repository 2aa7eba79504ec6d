// Key formatters: published keys and addresses, the exact address
// comparison, and the key checks.
#include "manager/sk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/base58.h"
#include "common/keccak256.h"
#include "crypto/ed25519.h"
#include "crypto/hash.h"
#include "keys_test_util.h"
#include "manager/big.h"

namespace kestrune::manager {
namespace {

using Formatter =
    std::function<Result<SecureString>(std::span<const std::uint8_t>, std::string_view)>;

// Wrapping every formatter in the same signature lets the case tables below hold pointers to them.
// The Bitcoin formatter takes the network as a third argument, so two lambdas fix it.
const Formatter kEvm = bytesToEvmPrivateKey;
const Formatter kTron = bytesToTronPrivateKey;
const Formatter kBtcMain = [](auto key, auto address) {
  return bytesToBtcPrivateKey(key, address, kBtcMainNet);
};
const Formatter kBtcTest = [](auto key, auto address) {
  return bytesToBtcPrivateKey(key, address, kBtcTestNet3);
};
const Formatter kSol = bytesToSolPrivateKey;

std::string Str(const SecureString& s) { return std::string(s.begin(), s.end()); }

// The scalar becomes 32 big-endian bytes with zeros kept in front: Key(1) is 31 zero bytes and
// then 01. Tests that need another length build the vector themselves.
std::vector<std::uint8_t> Key(const Scalar& v) {
  const auto b = BigIntTo32Bytes(v);
  return {b.begin(), b.end()};
}

// Byte 0 of a decoded WIF text is the network version and the key fills bytes 1 to 32; anything
// behind it is ignored. The text must decode to at least 33 bytes, since the result is used
// without a test.
std::vector<std::uint8_t> WifKey(const char* wif) {
  const auto raw = Base58Decode(wif);
  return {raw->begin() + 1, raw->begin() + 33};
}

// "" for a match (then sk holds the text), else the LogMsg.
std::string Outcome(const Formatter& f, std::span<const std::uint8_t> key, std::string_view address,
                    std::string* sk = nullptr) {
  const auto r = f(key, address);
  if (!r) {
    // Checked here so that each failing case in this file also proves that the message for the
    // user stays generic, while the returned LogMsg tells the cases apart.
    EXPECT_EQ(r.error().FirstErr()->Msg, derr::kGenericFailureMsg);
    return r.error().FirstErr()->LogMsg;
  }
  // Reached only on success, so after a failure the caller's string keeps its old value.
  if (sk) *sk = Str(r.value());
  return "";
}

TEST(Eip55Test, PublishedExamples) {
  for (const std::string address :
       {"0x52908400098527886E0F7030069857D2E4169EE7", "0x8617E340B3D01FA5F11F306F4090FD50E238070D",
        "0xde709f2102306220921060314715629080e2fb77", "0x27b1fdb04752bbc536007a920d24acb045561c26",
        "0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed", "0xfB6916095ca1df60bB79Ce92cE3Ea74c37c5d359",
        "0xdbF03B407c01E7cD3CBea99509d93f8DDDC8C6FB",
        "0xD1220A0cf47c7B9Be7A2E6BA89F429762e7b9aDb"}) {
    // Dropping "0x" and the letter case leaves only the account bytes, so the mixed case in the
    // result has to come from the checksum and not from the input.
    std::string lower = address.substr(2);
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const auto account = HexDecode(lower).value();
    EXPECT_EQ(eip55Address(std::span<const std::uint8_t, 20>(account.data(), 20)), address);
  }
}

// Keys whose addresses and key texts are published: the key 1 (its P2WPKH
// addresses are BIP173's examples) and BIP84's first receiving key.
TEST(KeyFormatterTest, KnownKeysGiveTheirAddressesAndKeyTexts) {
  const auto one = Key(1);
  const auto bip84 = WifKey("KyZpNDKnfs94vbrwhJneDi77V6jF64PWPF8x5cdJb8ifgg2DUc9d");
  struct Case {
    const Formatter* f;
    std::vector<std::uint8_t> key;
    const char *address, *sk;
  };
  // The first three rows share one key. The two Bitcoin rows therefore differ only through the
  // network, in the address prefix and in the WIF version byte.
  const Case kCases[] = {
      {&kEvm, one, "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf",
       "0000000000000000000000000000000000000000000000000000000000000001"},
      {&kBtcMain, one, "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4",
       "KwDiBf89QgGbjEhKnhXJuH7LrciVrZi3qYjgd9M7rFU73sVHnoWn"},
      {&kBtcTest, one, "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx",
       "cMahea7zqjxrtgAbB7LSGbcQUr1uX1ojuat9jZodMN87JcbXMTcA"},
      {&kBtcMain, bip84, "bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu",
       "KyZpNDKnfs94vbrwhJneDi77V6jF64PWPF8x5cdJb8ifgg2DUc9d"},
  };
  for (const Case& c : kCases) {
    std::string sk;
    EXPECT_EQ(Outcome(*c.f, c.key, c.address, &sk), "") << c.address;
    EXPECT_EQ(sk, c.sk);
  }
}

// RFC 8032 tests 1-3: the scalar of each secret key (clamped SHA-512 half,
// reduced modulo l) gives the published public key, whose Base58 text is the
// Solana address; the key text is the Base58 of the scalar itself.
TEST(KeyFormatterTest, SolanaMatchesRfc8032PublicKeys) {
  const std::pair<const char*, const char*> kCases[] = {
      {"9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60",
       "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"},
      {"4ccd089b28ff96da9db6c346ec114e0f5b8a319f35aba624da8cf6ed4fb8a6fb",
       "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c"},
      {"c5aa8df43f9f837bedb7442f31dcb7b166d38535076f094b85ce3a2e0b4458f7",
       "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025"},
  };
  for (const auto& [seed, pub] : kCases) {
    // Only the first 32 of the 64 hash bytes form the scalar. Clamping clears the lowest three
    // bits and the top bit and sets bit 254, all in little-endian order, so it must come before
    // the reversal.
    auto h = crypto::Sha512(HexDecode(seed).value());
    h[0] &= 248;
    h[31] = static_cast<std::uint8_t>((h[31] & 127) | 64);
    std::reverse(h.begin(), h.begin() + 32);  // little-endian to big-endian
    // A clamped scalar is at least 2^254 and so above l, which is a little over 2^252; the key
    // check would refuse it. Reducing it modulo l leaves the public key the same, because l·B is
    // the identity.
    const auto key = Key(ScalarFromBytes(std::span(h).first(32)) % EdOrder());
    std::string sk;
    EXPECT_EQ(Outcome(kSol, key, Str(Base58Encode(HexDecode(pub).value())), &sk), "") << pub;
    EXPECT_EQ(sk, Str(Base58Encode(key)));
  }
}

TEST(KeyFormatterTest, AddressMustMatchByteForByte) {
  const auto one = Key(1);
  // The key 1 is valid for all the formatters, so these failures can come only from the
  // comparison. The rows change letter case, prefix, surrounding blanks, network or chain; even an
  // all-upper-case Bech32 text, which BIP173 allows, is refused.
  const std::pair<const Formatter*, const char*> kCases[] = {
      {&kEvm, "0x7e5f4552091a69125d5dfcb7b8c2659029395bdf"},
      {&kEvm, "0x7E5F4552091A69125D5DFCB7B8C2659029395BDF"},
      {&kEvm, "7E5F4552091A69125d5DfCb7b8C2659029395Bdf"},
      {&kEvm, "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf "},
      {&kEvm, " 0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf"},
      {&kEvm, ""},
      {&kBtcMain, "BC1QW508D6QEJXTDG4Y5R3ZARVARY0C5XW7KV8F3T4"},
      {&kBtcMain, "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx"},
      {&kBtcTest, "bc1qw508d6qejxtdg4y5r3zarvary0c5xw7kv8f3t4"},
      {&kTron, "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf"},
      {&kSol, "0x7E5F4552091A69125d5DfCb7b8C2659029395Bdf"},
  };
  for (const auto& [f, address] : kCases) {
    EXPECT_EQ(Outcome(*f, one, address), "address not match") << address;
  }
}

TEST(KeyFormatterTest, SameKeyBytesAcrossChains) {
  // The 16 hex digits fill bits 160 to 223, which leaves four zero bytes above them, and the
  // digits themselves begin with two more. The key thus starts with six zero bytes, followed by
  // 3a.
  const auto key = Key(Scalar("00003a7f5e2c9b1d", 16) << 160);
  const auto pub = crypto::secp256k1::BaseMul(std::span<const std::uint8_t, 32>(key.data(), 32));
  std::string evm, tron, main, test;
  const auto h = Keccak256(*pub);
  // An EVM account is the last 20 bytes of the 32-byte Keccak hash, hence the offset of 12.
  const std::span<const std::uint8_t, 20> account(h.data() + 12, 20);
  EXPECT_EQ(Outcome(kEvm, key, eip55Address(account), &evm), "");
  const std::string tronAddress = getBase58AddressFromPublicKey(*pub);
  EXPECT_EQ(tronAddress.size(), 34u);
  EXPECT_EQ(tronAddress[0], 'T');
  EXPECT_EQ(Outcome(kTron, key, tronAddress, &tron), "");
  EXPECT_EQ(Outcome(kBtcMain, key, getBtcP2WPKHAddress(*pub, kBtcMainNet).value(), &main), "");
  EXPECT_EQ(Outcome(kBtcTest, key, getBtcP2WPKHAddress(*pub, kBtcTestNet3).value(), &test), "");
  // Hex keys keep their leading zero digits; WIF differs in the version byte.
  EXPECT_EQ(evm, HexEncode(key));
  EXPECT_EQ(evm.substr(0, 4), "0000");
  EXPECT_EQ(tron, evm);
  // A WIF text for a compressed public key has 52 characters; it starts with K or L on the main
  // network and with c on the test network.
  EXPECT_EQ(main.size(), 52u);
  EXPECT_EQ(test.size(), 52u);
  EXPECT_TRUE(main[0] == 'K' || main[0] == 'L');
  EXPECT_EQ(test[0], 'c');
}

TEST(KeyFormatterTest, SolanaKeyKeepsLeadingZeroBytes) {
  // The value has 5 bytes and the shift adds 16, so 21 bytes are used and 32 - 21 = 11 zero bytes
  // stay in front. Base58 writes each leading zero byte as one '1'.
  const auto key = Key(Scalar("5a17c0ffee", 16) << 128);
  const auto pub = crypto::ed25519::BaseMul(std::span<const std::uint8_t, 32>(key.data(), 32));
  std::string sk;
  EXPECT_EQ(Outcome(kSol, key, Str(Base58Encode(*pub)), &sk), "");
  EXPECT_EQ(sk.substr(0, 11), "11111111111");  // eleven zero bytes
  EXPECT_NE(sk[11], '1');
  EXPECT_EQ(sk, Str(Base58Encode(key)));
}

TEST(KeyFormatterTest, SecpKeyCheckFailsWithoutDetail) {
  const Scalar& n = SecpOrder();
  // Covers zero, the order and values above it, and the lengths 31, 33 and 0. All give the same
  // text, so the message doesn't show which test refused the key.
  const std::vector<std::vector<std::uint8_t>> kKeys = {Key(0),
                                                        Key(n),
                                                        Key(n + 1),
                                                        Key((Scalar(1) << 256) - 1),
                                                        std::vector<std::uint8_t>(31, 1),
                                                        std::vector<std::uint8_t>(33, 1),
                                                        {}};
  for (const Formatter* f : {&kEvm, &kTron, &kBtcMain, &kBtcTest}) {
    for (const auto& key : kKeys) {
      EXPECT_EQ(Outcome(*f, key, "x"), "new ecdsa key error") << HexEncode(key);
    }
  }
  // The largest valid key passes the check. "x" is no real address, so the comparison is the step
  // that fails, which shows that the key got that far.
  EXPECT_EQ(Outcome(kEvm, Key(n - 1), "x"), "address not match");
}

// A failed Ed25519 key check writes "111 <text>" to standard output; l itself
// passes (l·B is the identity point) and reaches the address comparison.
TEST(KeyFormatterTest, SolanaKeyCheckTextsAndOutputLine) {
  const Scalar& l = EdOrder();
  // The 33 zero bytes report their size and not their zero value, so the length is tested first.
  // An empty text marks a key that passes the check.
  const std::pair<std::vector<std::uint8_t>, std::string> kCases[] = {
      {std::vector<std::uint8_t>(31, 1), "bad private scalar size"},
      {std::vector<std::uint8_t>(33, 0), "bad private scalar size"},
      {Key(l + 1), "not on subgroup (>N)"},
      {Key((Scalar(1) << 256) - 1), "not on subgroup (>N)"},
      {Key(0), "zero or negative scalar"},
      {Key(l), ""},
      {Key(1), ""},
  };
  for (const auto& [key, text] : kCases) {
    ::testing::internal::CaptureStdout();
    const std::string outcome = Outcome(kSol, key, "x");
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (text.empty()) {
      EXPECT_EQ(outcome, "address not match");
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(outcome, "get edward key error:" + text);
      EXPECT_EQ(out, "111 " + text + "\n");
    }
  }
  // The identity is the point (0, 1). Its encoding is y in little-endian order, a byte 1 followed
  // by 31 zeros, so its Base58 text is the address that belongs to the key l.
  crypto::ed25519::Encoding identity{1};
  EXPECT_EQ(Outcome(kSol, Key(l), Str(Base58Encode(identity))), "");
}

TEST(BtcAddressTest, P2wpkhProgramMustHave20Bytes) {
  // The sizes lie just below and above 20, plus the empty program. 32 bytes is a valid length for
  // other witness programs, but not for P2WPKH.
  for (const std::size_t size : {0u, 19u, 21u, 32u}) {
    const auto r = p2wpkhAddressFromProgram(std::vector<std::uint8_t>(size, 7), kBtcMainNet);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().Text(), "witness program must be 20 bytes for p2wpkh");
  }
  // This program is the public key hash of the key 1, so the address equals the one in the table
  // of known keys.
  EXPECT_EQ(p2wpkhAddressFromProgram(HexDecode("751e76e8199196d454941c45d1b3a323f1433bd6").value(),
                                     kBtcTestNet3)
                .value(),
            "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx");
}

TEST(AddressEqualTest, LengthThenEveryByte) {
  EXPECT_TRUE(addressEqual("", ""));
  EXPECT_TRUE(addressEqual(std::string_view(), ""));  // no data pointer
  EXPECT_TRUE(addressEqual("abc", "abc"));
  EXPECT_FALSE(addressEqual("abc", "abd"));
  EXPECT_FALSE(addressEqual("abc", "Abc"));
  EXPECT_FALSE(addressEqual("abc", "ab"));
  EXPECT_FALSE(addressEqual("ab", "abc"));
  // The explicit length of 3 keeps the zero byte and what follows it in the view. A comparison
  // that stopped at the zero byte would see "a" twice and call the two equal.
  EXPECT_FALSE(addressEqual(std::string_view("a\0c", 3), std::string_view("a\0d", 3)));
}

}  // namespace
}  // namespace kestrune::manager
