/*
 * Turns a share value into a party identifier by hashing the share's public key. genNewPartyIdKey
 * takes the point from strictEcdsaPublicKey, hashes it, reorders the digest with swapHalves and
 * gives its tail to genPartyIdKey. Nothing random enters, so equal shares get equal identifiers.
 */
#include "manager/pid.h"

#include <string>

#include "common/keccak256.h"
#include "crypto/blake3.h"

namespace kestrune::manager {

namespace {
// The identifier message is the swapped Keccak-256 digest from this byte on.
constexpr std::size_t kMessageOffset = 10;
}  // namespace

Result<crypto::secp256k1::PointXY> strictEcdsaPublicKey(std::span<const std::uint8_t> d) {
  if (d.size() != 32) return derr::Error::Lower("invalid private key, length is not 32 bytes");
  const Scalar value = ScalarFromBytes(d);
  if (value >= SecpOrder()) return derr::Error::Lower("invalid private key, >=N");
  if (value <= Zero()) return derr::Error::Lower("invalid private key, zero or negative");
  // The length test above has to come first, because first<32>() requires at least 32 bytes.
  const auto point = crypto::secp256k1::BaseMul(d.first<32>());
  if (!point) return derr::Error::Lower("invalid private key");
  return *point;
}

Result<Scalar> genNewPartyIdKey(const Scalar& xi) {
  const SecureBytes d = BigIntTo32Bytes(xi);
  const auto point = strictEcdsaPublicKey(d);
  if (!point) return derr::ErrGenNewPartyIdKey("get ecdsa pri key failed: " + point.error().Text());
  // Keccak-256 of x ‖ y: the uncompressed SEC1 encoding without its 0x04.
  const auto h = Keccak256(point.value());
  // The swapped digest runs 16..31, 0..15, so skipping 10 bytes leaves a 22-byte message: digest
  // bytes 26..31, then 0..15.
  const SecureBytes r = swapHalves(h);
  return genPartyIdKey(std::span(r).subspan(kMessageOffset));
}

Scalar genPartyIdKey(std::span<const std::uint8_t> message) {
  auto digest = crypto::Blake3(message);
  for (;;) {
    Scalar v = ScalarFromBytes(digest);
    // One identifier serves both curves, and the secret lies at x = 0, so a value that is zero
    // modulo either order is hashed again.
    if (Scalar(v % SecpOrder()) != Zero() && Scalar(v % EdOrder()) != Zero()) return v;
    digest = crypto::Blake3(digest);
  }
}

SecureBytes swapHalves(std::span<const std::uint8_t> b) {
  const std::size_t half = b.size() / 2;
  SecureBytes out(b.begin() + static_cast<std::ptrdiff_t>(half), b.end());
  out.insert(out.end(), b.begin(), b.begin() + static_cast<std::ptrdiff_t>(half));
  return out;
}

}  // namespace kestrune::manager
