// Child key offsets.
//
// An address is keyed by a child of its curve's group public key: the
// address secret is the group secret plus an offset computed from public
// data only, by a chain of non-hardened BIP32-style public derivation steps
// that run on secp256k1 or on edwards25519, one per index of the address's
// derivation path.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "crypto/ed25519.h"
#include "crypto/secp256k1.h"
#include "derr/result.h"
#include "manager/big.h"
#include "manager/curve.h"
#include "manager/derivation_path.h"

namespace kestrune::manager {

// The data from which the affine x of an edwards25519 child follows without
// a square root: the parent's affine x (big-endian) and the encodings of the
// parent and of IL·B.
struct EdOrigin {
  std::array<std::uint8_t, 32> parentX;
  crypto::ed25519::Encoding parentEnc;
  crypto::ed25519::Encoding tweakEnc;
};

// Working state of the index walk: a public point, its chain code and depth.
// The point is kept in the form its curve library speaks, so a step costs
// no conversions:
// - secp256k1: xy holds affine X ‖ Y, 32 bytes big-endian each;
// - edwards25519: enc holds the RFC 8032 encoding, and edX the affine x
//   (big-endian) once known. A child's x is worked out only when the child
//   becomes a parent, from edOrigin.
struct ExtendedKey {
  Curve curve = Curve::Secp256k1;
  crypto::secp256k1::PointXY xy{};
  crypto::ed25519::Encoding enc{};
  std::optional<std::array<std::uint8_t, 32>> edX;
  std::optional<EdOrigin> edOrigin;
  ChainCode chainCode{};
  std::uint8_t depth = 0;
};

// Returns the affine x (big-endian) of an edwards25519 key's point, or
// nothing when its encoding is no curve point.
std::optional<std::array<std::uint8_t, 32>> edAffineX(const ExtendedKey& key);

// Returns the depth-0 extended key of a curve point (made by NewECPoint)
// and a chain code.
ExtendedKey newExtendedKey(const CurvePoint& point, const ChainCode& chainCode);

// One child step's tweak IL (reduced below the curve order) and the child key.
struct ChildKey {
  Scalar il;
  ExtendedKey child;
};

// The child step: index below 2^31, parent depth below 255, then
// I = HMAC-SHA-512(chain code, parity of y ‖ x ‖ index), and childFromDigest.
// On failure the error value carries only the step's text.
Result<ChildKey> childStep(const ExtendedKey& parent, std::uint32_t index);

// The second half of the child step, from the 64-byte digest I: IL = I[0:32]
// mod order (zero fails), P = IL·G (a zero coordinate fails), child =
// parent + P (no affine sum fails), chain code I[32:64], depth + 1. Exposed
// so that its rare failures can be tested with chosen digests.
Result<ChildKey> childFromDigest(const ExtendedKey& parent,
                                 std::span<const std::uint8_t, 64> digest);

// The sum of the steps' IL modulo the curve order, and the last child key.
struct WalkResult {
  Scalar offset;
  ExtendedKey last;
};

// Runs one child step per index, left to right, from start. Returns the
// first step's error text as an error value.
Result<WalkResult> indexWalk(std::span<const std::uint32_t> indices, const ExtendedKey& start);

// Returns the child key offset of path below the group public key pk (a
// curve point of either curve), or ErrDerivationPath.
Result<Scalar> getKeyDerivationDelta(const CurvePoint& pk, std::string_view path);

// Returns (offset + secret) mod the order of curve. Never fails.
Scalar updateXiByDerivationDelta(const Scalar& secret, const Scalar& offset, Curve curve);

// Returns the address secret (secret + offset of path below pk) mod the
// order of pk's curve, or ErrDerivationPath. secret is the group secret of
// pk's curve.
Result<Scalar> updateXiByDerivationPath(const Scalar& secret, const CurvePoint& pk,
                                        std::string_view path);

}  // namespace kestrune::manager
