#include "manager/child_offsets.h"

#include <algorithm>
#include <cstdio>

#include "crypto/hash.h"
#include "derr/err.h"
#include "manager/edwards.h"

namespace kestrune::manager {

namespace {

constexpr std::uint32_t kFirstHardened = 0x80000000u;
constexpr std::uint8_t kMaxDepth = 255;
// A parsed path keeps exactly the indices that a walk can reach.
static_assert(kKeptIndices == std::size_t{kMaxDepth} + 1);

derr::Error StepError(std::string_view text) { return derr::Error::Lower(std::string(text)); }

// The rare step failures leave one line on the diagnostic log (standard
// error). The lines are fixed texts: nothing secret reaches them.
void LogErrorLine(const char* line) { std::fprintf(stderr, "%s\n", line); }

bool AllZero(std::span<const std::uint8_t> b) {
  return std::all_of(b.begin(), b.end(), [](std::uint8_t v) { return v == 0; });
}

// True when the encoded edwards25519 point has y = 0, or x = 0 (which holds
// exactly for y = 1 and y = p - 1).
bool EdHasZeroCoordinate(const crypto::ed25519::Encoding& enc) {
  static constexpr crypto::ed25519::Encoding kOne{1};
  static constexpr crypto::ed25519::Encoding kMinusOne = [] {
    crypto::ed25519::Encoding m{};
    m.fill(0xFF);
    m[0] = 0xEC;
    m[31] = 0x7F;
    return m;
  }();
  crypto::ed25519::Encoding y = enc;
  y[31] &= 0x7F;
  return AllZero(y) || y == kOne || y == kMinusOne;
}

}  // namespace

std::optional<std::array<std::uint8_t, 32>> edAffineX(const ExtendedKey& key) {
  if (key.edX) return key.edX;
  if (const auto& o = key.edOrigin) {
    if (auto x = EdSumX(o->parentX, o->parentEnc, o->tweakEnc, key.enc)) return x;
  }
  const auto xy = EdDecode(key.enc);
  if (!xy) return std::nullopt;
  std::array<std::uint8_t, 32> out;
  WriteBigEndian(xy->first, out);
  return out;
}

ExtendedKey newExtendedKey(const CurvePoint& point, const ChainCode& chainCode) {
  ExtendedKey key;
  key.curve = point.curve;
  if (point.curve == Curve::Secp256k1) {
    WriteBigEndian(point.x, std::span(key.xy).first<32>());
    WriteBigEndian(point.y, std::span(key.xy).last<32>());
  } else {
    key.enc = EdEncode(point.x, point.y);
    key.edX.emplace();
    WriteBigEndian(point.x, *key.edX);
  }
  key.chainCode = chainCode;
  return key;
}

Result<ChildKey> childFromDigest(const ExtendedKey& parent,
                                 std::span<const std::uint8_t, 64> digest) {
  const Scalar& order = CurveOrder(parent.curve);
  ChildKey out{.il = ScalarFromBytes(digest.first<32>()), .child = {}};
  // IL at or above the order is reduced, not rejected; only zero fails.
  if (out.il >= order) mpz_mod(out.il.get_mpz_t(), out.il.get_mpz_t(), order.get_mpz_t());
  if (sgn(out.il) == 0) {
    LogErrorLine("error deriving child key");
    return StepError("invalid derived key");
  }
  std::array<std::uint8_t, 32> il;
  WriteBigEndian(out.il, il);

  ExtendedKey& child = out.child;
  child.curve = parent.curve;
  bool invalidChild, summed;
  if (parent.curve == Curve::Secp256k1) {
    const auto p = crypto::secp256k1::BaseMul(il);
    invalidChild = !p || AllZero(std::span(*p).first<32>()) || AllZero(std::span(*p).last<32>());
    const auto sum = invalidChild ? std::nullopt : crypto::secp256k1::Add(parent.xy, *p);
    summed = sum.has_value();
    if (summed) child.xy = *sum;
  } else {
    // The identity (no point from BaseMul) has x = 0.
    const auto p = crypto::ed25519::BaseMul(il);
    invalidChild = !p || EdHasZeroCoordinate(*p);
    const auto sum = invalidChild ? std::nullopt : crypto::ed25519::Add(parent.enc, *p);
    summed = sum.has_value();
    if (summed) {
      child.enc = *sum;
      // Keep what the child's x follows from, should it become a parent.
      if (const auto parentX = edAffineX(parent)) {
        child.edOrigin = EdOrigin{*parentX, parent.enc, *p};
      }
    }
  }
  Wipe(il.data(), il.size());
  if (invalidChild) {
    LogErrorLine("error invalid child");
    return StepError("invalid child");
  }
  // secp256k1: the point at infinity. Edwards addition is complete, so on
  // edwards25519 only an invalid parent encoding ends here.
  if (!summed) {
    LogErrorLine("error adding delta G to parent key");
    return StepError(kNotOnCurve);
  }
  std::copy(digest.begin() + 32, digest.end(), child.chainCode.begin());
  child.depth = static_cast<std::uint8_t>(parent.depth + 1);
  return out;
}

Result<ChildKey> childStep(const ExtendedKey& parent, std::uint32_t index) {
  if (index >= kFirstHardened) return StepError("the index must be non-hardened");
  if (parent.depth == kMaxDepth) return StepError("cannot derive key beyond max depth");

  // Parity of the affine y, the affine x (32 bytes big-endian), the index.
  std::array<std::uint8_t, 37> msg;
  ExtendedKey withX;  // an edwards25519 parent whose x is now known
  const ExtendedKey* from = &parent;
  if (parent.curve == Curve::Secp256k1) {
    msg[0] = static_cast<std::uint8_t>(0x02 | (parent.xy[63] & 1));
    std::copy(parent.xy.begin(), parent.xy.begin() + 32, msg.begin() + 1);
  } else {
    if (!parent.edX) {
      withX = parent;
      withX.edX = edAffineX(parent);
      if (!withX.edX) return StepError(kNotOnCurve);
      from = &withX;
    }
    // The encoding holds y little-endian, so its first byte carries y's parity.
    msg[0] = static_cast<std::uint8_t>(0x02 | (parent.enc[0] & 1));
    std::copy(from->edX->begin(), from->edX->end(), msg.begin() + 1);
  }
  for (int i = 0; i < 4; ++i) msg[33 + i] = static_cast<std::uint8_t>(index >> (24 - 8 * i));

  auto digest = crypto::HmacSha512(parent.chainCode, msg);
  auto out = childFromDigest(*from, digest);
  Wipe(digest.data(), digest.size());
  return out;
}

Result<WalkResult> indexWalk(std::span<const std::uint32_t> indices, const ExtendedKey& start) {
  const Scalar& order = CurveOrder(start.curve);
  WalkResult walk{.offset = Scalar(0), .last = start};
  for (const std::uint32_t index : indices) {
    auto step = childStep(walk.last, index);
    if (!step) return step.error();
    // Both terms are below the order, so one subtraction reduces the sum.
    walk.offset += step.value().il;
    if (walk.offset >= order) walk.offset -= order;
    walk.last = step.value().child;
  }
  return walk;
}

Result<Scalar> getKeyDerivationDelta(const CurvePoint& pk, std::string_view path) {
  auto parsed = parsePath(path);
  if (!parsed) return parsed.error();
  auto walk = indexWalk(parsed.value().indices, newExtendedKey(pk, parsed.value().chainCode));
  if (!walk) return derr::ErrDerivationPath(walk.error().Text());
  return std::move(walk.value().offset);
}

Scalar updateXiByDerivationDelta(const Scalar& secret, const Scalar& offset, Curve curve) {
  return Mod(offset + secret, CurveOrder(curve));
}

Result<Scalar> updateXiByDerivationPath(const Scalar& secret, const CurvePoint& pk,
                                        std::string_view path) {
  auto offset = getKeyDerivationDelta(pk, path);
  if (!offset) return offset.error();
  return updateXiByDerivationDelta(secret, offset.value(), pk.curve);
}

}  // namespace kestrune::manager
