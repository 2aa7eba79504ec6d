// Derivation path parsing, the child step on both curves, the index walk and
// the address secret.
#include "manager/derivation_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/base58.h"
#include "common/testing/testdata.h"
#include "keys_test_util.h"
#include "manager/child_offsets.h"
#include "manager/edwards.h"

namespace kestrune::manager {
namespace {

using kestrune::testing::Hex32;
using kestrune::testing::ReadTestJson;
using kestrune::testing::ScalarFromHex;

// Checks the way from a path text to an address secret, stage by stage: parsing, one child step,
// the summed offset of a walk, and the parent secret plus that offset. The helpers build parent
// points on secp256k1 or edwards25519, and newExtendedKey joins them to a chain code. childStep
// works from an index, while childFromDigest takes the 64-byte digest directly, which lets tests
// reach outcomes that no known index gives. Path failures share the message below, so the tests
// tell them apart by LogMsg.
constexpr std::string_view kPathMsg = "派生路径错误，请检测恢复文件是否正确";

// "" for success, else the LogMsg.
std::string ParseOutcome(std::string_view path) {
  // Checks the shared Msg on the way and returns the LogMsg for the caller to compare. EXPECT is
  // used since ASSERT can't stand in a function that returns a value.
  const auto r = parsePath(path);
  if (r) return "";
  EXPECT_EQ(r.error().FirstErr()->Msg, kPathMsg) << path;
  return r.error().FirstErr()->LogMsg;
}

// Gives the fixed-size array that chain codes, digests and point comparisons need. The copy has no
// bounds check of its own, so it relies on BigIntTo32Bytes giving no more than 32 bytes.
std::array<std::uint8_t, 32> Bytes32(const Scalar& v) {
  std::array<std::uint8_t, 32> out{};
  const auto b = BigIntTo32Bytes(v);
  std::copy(b.begin(), b.end(), out.begin());
  return out;
}

// k·G on either curve (k > 0), or its negative.
CurvePoint Multiple(Curve curve, unsigned long k, bool negate = false) {
  // k = 0 is excluded because the results of BaseMul and NewECPoint are dereferenced without a
  // check, and zero has no affine point on secp256k1.
  const auto kb = Bytes32(Scalar(k));
  Scalar x, y;
  if (curve == Curve::Secp256k1) {
    const auto xy = crypto::secp256k1::BaseMul(kb);
    x = ScalarFromBytes(std::span(*xy).first<32>());
    y = ScalarFromBytes(std::span(*xy).last<32>());
    // On this curve the negative of (x, y) is (x, p - y).
    if (negate) y = FieldPrime(curve) - y;
  } else {
    const auto xy = EdDecode(*crypto::ed25519::BaseMul(kb));
    x = xy->first;
    y = xy->second;
    // On an Edwards curve negation flips x and leaves y alone, the reverse of the branch above.
    if (negate) x = FieldPrime(curve) - x;
  }
  return *NewECPoint(curve, x, y);
}

// The point of a SEC1 compressed secp256k1 public key.
CurvePoint Decompress(std::string_view hex) {
  // Byte 0 is the parity prefix and the 32 bytes after it are x.
  const auto b = HexDecode(hex).value();
  const Scalar& p = FieldPrime(Curve::Secp256k1);
  const Scalar x = ScalarFromBytes(std::span(b).subspan(1, 32));
  // Raising to (p + 1) / 4 gives a square root because p is 3 modulo 4. With p = 7 the exponent is
  // 2, and the root of 2 is 2^2 = 4, since 16 % 7 = 2.
  const Scalar rhs = (x * x * x + 7) % p, e = (p + 1) / 4;
  Scalar y;
  mpz_powm(y.get_mpz_t(), rhs.get_mpz_t(), e.get_mpz_t(), p.get_mpz_t());
  // The two roots are y and p - y, and as p is odd they differ in parity. Prefix 03 asks for the
  // odd one, so a mismatch picks the other root.
  if ((mpz_odd_p(y.get_mpz_t()) != 0) != (b[0] == 0x03)) y = p - y;
  return *NewECPoint(Curve::Secp256k1, x, y);
}

// The inverse of Decompress, for secp256k1 keys: xy holds x then y, so byte 63 is the lowest byte
// of y and its last bit is the parity.
std::string Compressed(const ExtendedKey& k) {
  return (k.xy[63] & 1 ? "03" : "02") + HexEncode(std::span(k.xy).first<32>());
}

// Reads the hex as a number and writes it back at full width, so a chain code with leading zeros
// keeps its 32 bytes.
ChainCode ChainCodeOf(std::string_view hex) { return Bytes32(ScalarFromHex(hex)); }

TEST(ParsePathTest, IndexLiteralCorpus) {
  for (const auto& c : ReadTestJson("corpora/index_literal.json")) {
    SCOPED_TRACE(c["id"].get<std::string>());
    // The network and chain id are valid, which leaves the corpus text alone to decide the
    // outcome.
    const auto r = parsePath("main/0/" + c["input"]["text"].get<std::string>());
    if (c["expected"]["valid"].get<bool>()) {
      ASSERT_TRUE(r);
      EXPECT_EQ(r.value().indices,
                std::vector<std::uint32_t>{c["expected"]["value"].get<std::uint32_t>()});
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().FirstErr()->LogMsg, "DerivationPath error:invalid int path");
    }
  }
}

TEST(ParsePathTest, ChainIdCorpus) {
  for (const auto& c : ReadTestJson("corpora/chain_id.json")) {
    SCOPED_TRACE(c["id"].get<std::string>());
    // Here the text under test is the middle element, between a good network and a good index.
    // Failures are compared by both Msg and LogMsg, taken from the corpus.
    const auto r = parsePath("main/" + c["input"]["text"].get<std::string>() + "/0");
    const auto& want = c["expected"];
    if (want["valid"].get<bool>()) {
      ASSERT_TRUE(r);
      EXPECT_EQ(HexEncode(r.value().chainCode), want["chain_code_hex"].get<std::string>());
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().FirstErr()->Msg, want["msg"].get<std::string>());
      EXPECT_EQ(r.error().FirstErr()->LogMsg, want["log_msg"].get<std::string>());
    }
  }
}

TEST(ParsePathTest, ElementsAndCheckOrder) {
  // The smallest integer that needs 33 bytes. It passes the integer check and fails one step
  // later, when it is written into the 32-byte chain code.
  const std::string kTooBig = Scalar(Scalar(1) << 256).get_str();  // 2^256
  // The inner error is embedded as JSON text, so its key order and quoting are part of the
  // expected LogMsg.
  const std::string kFillError =
      "DerivationPath error:fill chain id error "
      "{\"msg\":\"恢复失败，请检测助记词或恢复文件是否正确\",\"log_msg\":\"party.fillBytes "
      "buffer too small\"}";
  const std::string kPath = "DerivationPath error:invalid derivation path";
  const std::string kNetwork = "DerivationPath error:invalid derivation network";
  const std::string kChainId = "DerivationPath error:invalid chain id";
  const std::string kIndex = "DerivationPath error:invalid int path";
  // Empty elements count: "main/1/0/" has four and fails on the count, while "main/1/" has three
  // and fails on its empty index. 4294967296 is 2^32, one more than an index can hold.
  const std::pair<std::string, std::string> kCases[] = {
      {"main/1/0", ""},
      {"testnet3/1/0", ""},
      {"main/1/0/", kPath},
      {"main/1/0/0", kPath},
      {"main/1", kPath},
      {"main", kPath},
      {"", kPath},
      {"Main/1/0", kNetwork},
      {"mainnet/1/0", kNetwork},
      {"testnet/1/0", kNetwork},
      {" main/1/0", kNetwork},
      {"main /1/0", kNetwork},
      {"main//0", kChainId},
      {"main/1.5/0", kChainId},
      {"main/0x10/0", kChainId},
      {"main/1_000/0", kChainId},
      {"main/ 7/0", kChainId},
      {"main/+-7/0", kChainId},
      {"main/" + kTooBig + "/0", kFillError},
      {"main/1/", kIndex},
      {"main/1/0,", kIndex},
      {"main/1/,0", kIndex},
      {"main/1/0, 1", kIndex},
      {"main/1/08", kIndex},
      {"main/1/1__0", kIndex},
      {"main/1/4294967296", kIndex},
      // The first failing check wins: count, network, chain id, its size,
      // then every index literal (hardening is judged later, by the step).
      {"Main/x/y/", kPath},
      {"Main/x/y", kNetwork},
      {"main/x/y", kChainId},
      {"main/" + kTooBig + "/y", kFillError},
      {"main/1/2147483648,x", kIndex},
  };
  for (const auto& [path, want] : kCases) EXPECT_EQ(ParseOutcome(path), want) << path;
}

TEST(ParsePathTest, IndexLiteralForms) {
  // A leading zero means octal, so 010 is 8, and 0o17 is 8 + 7 = 15. That is also why 08 was
  // refused above. One underscore may follow a prefix or stand between digits. The chain id -0
  // gives 32 zero bytes.
  const auto r = parsePath("testnet3/-0/010,0x10,0X10,0b11,0o17,1_000,0_7,0x_1F,0,4294967295");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().network, "testnet3");
  EXPECT_EQ(r.value().chainCode, ChainCode{});
  EXPECT_EQ(r.value().indices,
            (std::vector<std::uint32_t>{8, 16, 16, 3, 15, 1000, 7, 31, 0, 4294967295u}));
}

// Non-hardened steps of BIP32 test vectors 1 and 2, from the parent's public
// key and chain code.
TEST(ChildStepTest, ReproducesBip32PublicDerivation) {
  struct Case {
    const char *parent, *chainCode;
    std::uint32_t index;
    const char *child, *childChainCode;
  };
  const Case kCases[] = {
      // Vector 1: m/0H -> m/0H/1, m/0H/1/2H -> .../2, .../2 -> .../1000000000.
      {"035a784662a4a20a65bf6aab9ae98a6c068a81c52e4b032c0fb5400c706cfccc56",
       "47fdacbd0f1097043b78c63c20c34ef4ed9a111d980047ad16282c7ae6236141", 1,
       "03501e454bf00751f24b1b489aa925215d66af2234e3891c3b21a52bedb3cd711c",
       "2a7857631386ba23dacac34180dd1983734e444fdbf774041578e9b6adb37c19"},
      {"0357bfe1e341d01c69fe5654309956cbea516822fba8a601743a012a7896ee8dc2",
       "04466b9cc8e161e966409ca52986c584f07e9dc81f735db683c3ff6ec7b1503f", 2,
       "02e8445082a72f29b75ca48748a914df60622a609cacfce8ed0e35804560741d29",
       "cfb71883f01676f587d023cc53a35bc7f88f724b1f8c2892ac1275ac822a3edd"},
      {"02e8445082a72f29b75ca48748a914df60622a609cacfce8ed0e35804560741d29",
       "cfb71883f01676f587d023cc53a35bc7f88f724b1f8c2892ac1275ac822a3edd", 1000000000,
       "022a471424da5e657499d1ff51cb43c47481a03b1e77f951fe64cec9f5a48f7011",
       "c783e67b921d2beb8f6b389cc646d7263b4145701dadd2161548a8b078e65e9e"},
      // Vector 2: m -> m/0, m/0/2147483647H -> .../1, .../2147483646H -> .../2.
      {"03cbcaa9c98c877a26977d00825c956a238e8dddfbd322cce4f74b0b5bd6ace4a7",
       "60499f801b896d83179a4374aeb7822aaeaceaa0db1f85ee3e904c4defbd9689", 0,
       "02fc9e5af0ac8d9b3cecfe2a888e2117ba3d089d8585886c9c826b6b22a98d12ea",
       "f0909affaa7ee7abe5dd4e100598d4dc53cd709d5a5c2cac40e7412f232f7c9c"},
      {"03c01e7425647bdefa82b12d9bad5e3e6865bee0502694b94ca58b666abc0a5c3b",
       "be17a268474a6bb9c61e1d720cf6215e2a88c5406c4aee7b38547f585c9a37d9", 1,
       "03a7d1d856deb74c508e05031f9895dab54626251b3806e16b4bd12e781a7df5b9",
       "f366f48f1ea9f2d1d3fe958c95ca84ea18e4c4ddb9366c336c927eb246fb38cb"},
      {"02d2b36900396c9282fa14628566582f206a5dd0bcc8d5e892611806cafb0301f0",
       "637807030d55d01f9a0cb3a7839515d796bd07706386a6eddf06cc29a65a0e29", 2,
       "024d902e1a2fc7a8755ab5b694c575fce742c48d9ff192e63df5193e4c7afe1f9c",
       "9452b549be8cea3ecb7a84bec10dcfd94afe4d129ebfd3b3cb58eedf394ed271"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.child);
    // The parent starts as a fresh key at depth 0 wherever it sits in its vector, so the child's
    // depth is 1 in each case.
    const auto step =
        childStep(newExtendedKey(Decompress(c.parent), ChainCodeOf(c.chainCode)), c.index);
    ASSERT_TRUE(step);
    EXPECT_EQ(Compressed(step.value().child), c.child);
    EXPECT_EQ(HexEncode(step.value().child.chainCode), c.childChainCode);
    EXPECT_EQ(step.value().child.depth, 1);
  }
}

// The address secret of a path equals the BIP32 private child key reached
// from (parent private key, chain code): the WIF keys of the vectors.
TEST(UpdateXiByDerivationPathTest, EqualsBip32PrivateDerivation) {
  // parent and parentWif are the public and private halves of the same key; the secret is checked
  // against childWif after the walk over indices.
  struct Case {
    const char *parent, *chainCode, *parentWif, *indices, *childWif;
  };
  const Case kCases[] = {
      {"0357bfe1e341d01c69fe5654309956cbea516822fba8a601743a012a7896ee8dc2",
       "04466b9cc8e161e966409ca52986c584f07e9dc81f735db683c3ff6ec7b1503f",
       "L43t3od1Gh7Lj55Bzjj1xDAgJDcL7YFo2nEcNaMGiyRZS1CidBVU", "2,1000000000",
       "Kybw8izYevo5xMh1TK7aUr7jHFCxXS1zv8p3oqFz3o2zFbhRXHYs"},
      {"03cbcaa9c98c877a26977d00825c956a238e8dddfbd322cce4f74b0b5bd6ace4a7",
       "60499f801b896d83179a4374aeb7822aaeaceaa0db1f85ee3e904c4defbd9689",
       "KyjXhyHF9wTphBkfpxjL8hkDXDUSbE3tKANT94kXSyh6vn6nKaoy", "0",
       "L2ysLrR6KMSAtx7uPqmYpoTeiRzydXBattRXjXz5GDFPrdfPzKbj"},
  };
  // Skips the version byte and takes the 32 key bytes; what follows them in the decoded WIF is not
  // read. A string that fails to decode would be dereferenced, so this is for the constants above.
  const auto keyOf = [](const char* wif) {
    const auto raw = Base58Decode(wif);
    return ScalarFromBytes(std::span(*raw).subspan(1, 32));
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.childWif);
    // get_str writes decimal, the form a path's chain id needs: the parser refuses 0x there,
    // though it accepts it in an index.
    const std::string path =
        "main/" + ScalarFromHex(c.chainCode).get_str() + "/" + std::string(c.indices);
    const auto secret = updateXiByDerivationPath(keyOf(c.parentWif), Decompress(c.parent), path);
    ASSERT_TRUE(secret);
    EXPECT_EQ(Hex32(secret.value()), Hex32(keyOf(c.childWif)));
  }
}

TEST(ChildStepTest, HardenedIndexThenDepthLimit) {
  for (const Curve curve : {Curve::Secp256k1, Curve::Edwards25519}) {
    ExtendedKey key = newExtendedKey(Multiple(curve, 7), ChainCode{});
    EXPECT_TRUE(childStep(key, 0x7FFFFFFF));
    EXPECT_EQ(childStep(key, 0x80000000).error().Text(), "the index must be non-hardened");
    // Sets the depth by hand instead of walking 254 steps. The step from 254 to 255 still works,
    // and the next one is refused.
    key.depth = 254;
    const auto last = childStep(key, 0);
    ASSERT_TRUE(last);
    EXPECT_EQ(last.value().child.depth, 255);
    EXPECT_EQ(childStep(last.value().child, 0).error().Text(),
              "cannot derive key beyond max depth");
    // Both limits are broken here, and the answer shows that the index is judged before the depth.
    EXPECT_EQ(childStep(last.value().child, 0xFFFFFFFF).error().Text(),
              "the index must be non-hardened");
  }
}

// The step's rare outcomes, reached with chosen digests: IL at or above the
// order is reduced (only zero fails), and a sum at infinity fails. Each
// failure leaves its line on standard error. (A zero coordinate of IL·G
// cannot be reached: no known IL gives one.)
TEST(ChildStepTest, ReducesTweaksAndReportsRareFailures) {
  struct Case {
    Curve curve;
    unsigned long parent;
    bool negateParent;
    Scalar digestLeft;  // the first 32 bytes of I
    std::string error;  // "" for a child
    unsigned long il;   // expected IL; the child is (parent + IL)·G
    std::string log;
  };
  const Scalar& n = SecpOrder();
  const Scalar& l = EdOrder();
  // n reduces to 0 and fails, while n + 5 reduces to 5 and gives (7 + 5)·G = 12·G. The parent -5·G
  // plus 5·G is infinity. For edwards25519, 15·l + 3 still fits in 32 bytes, as l is just over
  // 2^252, and reduces to 3.
  const Case kCases[] = {
      {Curve::Secp256k1, 7, false, n, "invalid derived key", 0, "error deriving child key\n"},
      {Curve::Secp256k1, 7, false, n + 5, "", 5, ""},
      {Curve::Secp256k1, 5, true, Scalar(5), std::string(kNotOnCurve), 0,
       "error adding delta G to parent key\n"},
      {Curve::Edwards25519, 7, false, l, "invalid derived key", 0, "error deriving child key\n"},
      {Curve::Edwards25519, 7, false, l * 15 + 3, "", 3, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.digestLeft.get_str(16));
    std::array<std::uint8_t, 64> digest{};
    // The digest's first half is IL and its second half becomes the child's chain code. The 0x42
    // in byte 63 must therefore turn up in chainCode[31].
    const auto left = Bytes32(c.digestLeft);
    std::copy(left.begin(), left.end(), digest.begin());
    digest[63] = 0x42;
    const ExtendedKey parent = newExtendedKey(Multiple(c.curve, c.parent, c.negateParent), {});
    ::testing::internal::CaptureStderr();
    const auto step = childFromDigest(parent, digest);
    // Reading the output also ends the capture. It comes before the assertions and the continue
    // because a second capture can't start while one is running.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.log);
    if (!c.error.empty()) {
      ASSERT_FALSE(step);
      EXPECT_EQ(step.error().Text(), c.error);
      continue;
    }
    ASSERT_TRUE(step);
    EXPECT_EQ(step.value().il, c.il);
    // Built with an empty chain code and at depth 0, so it can stand for the point but not for the
    // whole child. Hence the comparison of xy or enc alone below.
    const ExtendedKey want = newExtendedKey(Multiple(c.curve, c.parent + c.il), {});
    if (c.curve == Curve::Secp256k1) {
      EXPECT_EQ(step.value().child.xy, want.xy);
    } else {
      EXPECT_EQ(step.value().child.enc, want.enc);
    }
    EXPECT_EQ(step.value().child.chainCode[31], 0x42);
  }
}

// Edwards addition is complete: a parent that is minus IL·B yields the
// identity (0, 1), a valid affine child, and the walk goes on from it.
TEST(ChildStepTest, EdwardsSumAtTheIdentityIsAChild) {
  std::array<std::uint8_t, 64> digest{};
  // IL is read big-endian, so byte 31 is its lowest and IL is 3, which cancels the parent -3·B.
  digest[31] = 3;
  const ExtendedKey parent = newExtendedKey(Multiple(Curve::Edwards25519, 3, true), {});
  const auto step = childFromDigest(parent, digest);
  ASSERT_TRUE(step);
  // An encoding holds y little-endian with the sign of x in the top bit, so y = 1 and x = 0 is a 1
  // followed by zero bytes.
  crypto::ed25519::Encoding identity{1};
  EXPECT_EQ(step.value().child.enc, identity);
  EXPECT_EQ(edAffineX(step.value().child), (std::array<std::uint8_t, 32>{}));  // x = 0
  EXPECT_TRUE(childStep(step.value().child, 0));
}

// An edwards25519 child's affine x is worked out from its step (one
// inversion, no square root); it must equal the x decoded from its encoding.
TEST(ChildStepTest, EdwardsChildXEqualsDecodedX) {
  ExtendedKey key = newExtendedKey(Multiple(Curve::Edwards25519, 11), Bytes32(Scalar(3)));
  for (std::uint32_t index = 0; index < 12; ++index) {
    // The largest index is 11 * 1000003 = 11000033, well under 2^31, so no step is refused as
    // hardened.
    const auto step = childStep(key, index * 1000003u);
    ASSERT_TRUE(step);
    key = step.value().child;
    // With edOrigin set and edX empty, edAffineX has to work x out from the step. Were edX already
    // filled, the comparison below would not exercise that computation.
    ASSERT_TRUE(key.edOrigin);
    ASSERT_FALSE(key.edX);
    const auto decoded = EdDecode(key.enc);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(edAffineX(key), Bytes32(decoded->first)) << index;
  }
}

TEST(DerivationDeltaTest, IndexLimitsOnBothCurves) {
  // One "0" and 254 times ",0" make 255 indices, the longest walk from depth 0. With one more ",0"
  // the last step would start at depth 255 and fail.
  const std::string k255 = [] {
    std::string s = "0";
    for (int i = 1; i < 255; ++i) s += ",0";
    return s;
  }();
  // These paths all parse; their failures come from the steps. In "main/1/0,2147483648" the first
  // step succeeds and the second is refused.
  const std::pair<std::string, std::string> kCases[] = {
      {"main/1/2147483647", ""},
      {"main/1/2147483648", "DerivationPath error:the index must be non-hardened"},
      {"main/1/4294967295", "DerivationPath error:the index must be non-hardened"},
      {"main/1/0,2147483648", "DerivationPath error:the index must be non-hardened"},
      {"main/1/" + k255, ""},
      {"main/1/" + k255 + ",0", "DerivationPath error:cannot derive key beyond max depth"},
  };
  for (const Curve curve : {Curve::Secp256k1, Curve::Edwards25519}) {
    const CurvePoint pk = Multiple(curve, 11);
    for (const auto& [path, want] : kCases) {
      SCOPED_TRACE(path.substr(0, 40));
      const auto r = getKeyDerivationDelta(pk, path);
      EXPECT_EQ(r ? "" : r.error().FirstErr()->LogMsg, want);
      if (!r) {
        EXPECT_EQ(r.error().FirstErr()->Msg, kPathMsg);
      }
    }
  }
}

// The offset is the sum of the steps' IL modulo the order, each step taken
// from the previous child; the network word and the chain id's sign and
// leading zeros change nothing.
TEST(DerivationDeltaTest, OffsetSumsTheStepsAndIgnoresNetworkAndSign) {
  // Repeats the walk by hand: each step starts from the previous child, because an IL depends on
  // the parent's key and chain code as well as on the index.
  for (const Curve curve : {Curve::Secp256k1, Curve::Edwards25519}) {
    const CurvePoint pk = Multiple(curve, 11);
    ExtendedKey key = newExtendedKey(pk, Bytes32(Scalar(7)));
    Scalar sum = 0;
    for (const std::uint32_t index : {3u, 1u, 4u}) {
      const auto step = childStep(key, index);
      ASSERT_TRUE(step);
      sum += step.value().il;
      key = step.value().child;
    }
    // The ILs are added unreduced and the total is reduced once, which leaves the same remainder
    // as reducing after each step.
    sum %= CurveOrder(curve);
    const auto want = getKeyDerivationDelta(pk, "main/7/3,1,4");
    ASSERT_TRUE(want);
    EXPECT_EQ(want.value(), sum);
    EXPECT_LT(want.value(), CurveOrder(curve));
    // 0b11,01,0x4 is 3,1,4 in other notations. The chain id's leading zeros are not octal, unlike
    // those of an index, and -7 fills the same bytes as 7.
    for (const char* same :
         {"testnet3/7/3,1,4", "main/007/3,1,4", "main/+7/0b11,01,0x4", "main/-7/3,1,4"}) {
      EXPECT_EQ(getKeyDerivationDelta(pk, same).value(), want.value()) << same;
    }
    // Guards against an offset that ignores its input: a changed chain id, or a change in the last
    // index alone, must give another value.
    EXPECT_NE(getKeyDerivationDelta(pk, "main/8/3,1,4").value(), want.value());
    EXPECT_NE(getKeyDerivationDelta(pk, "main/7/3,1,5").value(), want.value());
  }
}

TEST(UpdateXiByDerivationDeltaTest, AddsModuloTheOrder) {
  const Scalar& n = SecpOrder();
  const Scalar& l = EdOrder();
  // The sum is exactly n and wraps to 0, which is returned as a value and not refused.
  EXPECT_EQ(updateXiByDerivationDelta(n - 1, 1, Curve::Secp256k1), 0);
  // 2n - 2 reduces to n - 2. With an order of 7 that would be 6 + 6 = 12, which leaves 5.
  EXPECT_EQ(updateXiByDerivationDelta(n - 1, n - 1, Curve::Secp256k1), n - 2);
  EXPECT_EQ(updateXiByDerivationDelta(5, 7, Curve::Secp256k1), 12);
  EXPECT_EQ(updateXiByDerivationDelta(l - 1, 2, Curve::Edwards25519), 1);
  // The secp256k1 order is larger than l, so this shows that an oversized secret is reduced even
  // when the offset is 0.
  EXPECT_EQ(updateXiByDerivationDelta(n, 0, Curve::Edwards25519), n % l);
}

}  // namespace
}  // namespace kestrune::manager
