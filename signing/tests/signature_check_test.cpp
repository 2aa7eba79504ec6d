// The check every signature passes before it is written: a sound signature
// and its recovery id pass; a signature with any part changed, made by
// another key or over another digest, or given the wrong recovery id, does
// not.
#include "shared/signature_check.h"

#include <gtest/gtest.h>
#include <secp256k1_recovery.h>

#include <array>

#include "shared/secp256k1_context.h"

namespace kestrune::signing {
namespace {

using Compact = std::array<std::uint8_t, 64>;
using Digest = std::array<std::uint8_t, 32>;

// The order of the group, big-endian, to write out-of-range values.
constexpr Digest kOrder = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48,
                           0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};

// n - s, big-endian: the other signature with the same r.
void Negate(std::uint8_t* s) {
  int borrow = 0;
  for (int i = 31; i >= 0; --i) {
    const int d = kOrder[static_cast<std::size_t>(i)] - s[i] - borrow;
    s[i] = static_cast<std::uint8_t>(d & 0xFF);
    borrow = d < 0 ? 1 : 0;
  }
}

TEST(SignatureCheckTest, PassesSoundSignaturesOnlyWithTheirRecoveryId) {
  const secp256k1_context* ctx = SigningContext();
  const SecureBytes key(32, 0x42), other(32, 0x43);
  Digest digest{};
  // Digests above the group's order too: the check reduces them as signing does.
  for (const std::uint8_t fill : {0x01, 0x7F, 0xFF}) {
    digest.fill(fill);
    secp256k1_ecdsa_recoverable_signature sig;
    ASSERT_TRUE(
        secp256k1_ecdsa_sign_recoverable(ctx, &sig, digest.data(), key.data(), nullptr, nullptr));
    Compact good;
    int recid = 0;
    secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, good.data(), &recid, &sig);
    SCOPED_TRACE(static_cast<int>(fill));
    EXPECT_TRUE(SignatureOfKey(ctx, digest, key, good, recid));
    EXPECT_TRUE(SignatureOfKey(ctx, digest, key, good, -1)) << "no recovery id to check";

    Digest another = digest;
    another[31] ^= 1;
    EXPECT_FALSE(SignatureOfKey(ctx, another, key, good, recid)) << "another digest";
    EXPECT_FALSE(SignatureOfKey(ctx, digest, other, good, recid)) << "another key";
    EXPECT_FALSE(SignatureOfKey(ctx, digest, key, good, recid ^ 1)) << "the wrong y parity";
    EXPECT_FALSE(SignatureOfKey(ctx, digest, key, good, recid ^ 2)) << "x said to reach n";

    struct Change {
      const char* what;
      std::size_t byte;
      std::uint8_t mask;
    };
    for (const Change& c :
         {Change{"a bit of r", 5, 0x10}, Change{"the last bit of r", 31, 0x01},
          Change{"a bit of s", 40, 0x04}, Change{"the last bit of s", 63, 0x01}}) {
      Compact faulty = good;
      faulty[c.byte] ^= c.mask;
      EXPECT_FALSE(SignatureOfKey(ctx, digest, key, faulty, recid)) << c.what;
      EXPECT_FALSE(SignatureOfKey(ctx, digest, key, faulty, -1)) << c.what;
    }
    // n - s signs too, with the point's other y: only the other recovery id.
    Compact negated = good;
    Negate(negated.data() + 32);
    EXPECT_TRUE(SignatureOfKey(ctx, digest, key, negated, recid ^ 1));
    EXPECT_FALSE(SignatureOfKey(ctx, digest, key, negated, recid));

    // Out of range: r or s zero, or at least n.
    for (const std::size_t half : {0U, 32U}) {
      Compact zero = good, order = good;
      std::fill(zero.begin() + half, zero.begin() + half + 32, 0);
      std::copy(kOrder.begin(), kOrder.end(), order.begin() + half);
      EXPECT_FALSE(SignatureOfKey(ctx, digest, key, zero, -1)) << half;
      EXPECT_FALSE(SignatureOfKey(ctx, digest, key, order, -1)) << half;
    }
  }
}

}  // namespace
}  // namespace kestrune::signing
