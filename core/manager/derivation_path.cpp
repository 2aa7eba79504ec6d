#include "manager/derivation_path.h"

#include <algorithm>
#include <cstdio>

#include "crypto/hash.h"
#include "derr/err.h"
#include "manager/edwards.h"

namespace kestrune::manager {

namespace {

constexpr std::uint32_t kFirstHardened = 0x80000000u;
constexpr std::uint8_t kMaxDepth = 255;

// 2^256 - 1 has 78 decimal digits: a magnitude with more does not fit.
constexpr std::size_t kMaxChainIdDigits = 78;
constexpr std::string_view kFillBytesTooSmall = "party.fillBytes buffer too small";

derr::Error StepError(std::string_view text) { return derr::Error::Lower(std::string(text)); }

// The rare step failures leave one line on the diagnostic log (standard
// error). The lines are fixed texts: nothing secret reaches them.
void LogErrorLine(const char* line) { std::fprintf(stderr, "%s\n", line); }

bool IsSignedDecimal(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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

Status fillBytes(const Scalar& v, std::span<std::uint8_t> buf) {
  if (!WriteBigEndian(v, buf)) return derr::ErrNew(kFillBytesTooSmall);
  return OkStatus();
}

std::optional<std::uint32_t> parseIndexLiteral(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned base = 10;
  std::size_t i = 0;
  // An "_" must follow a digit; a base prefix or the octal leading 0 counts
  // as one.
  bool afterDigit = false;
  if (s[0] == '0') {
    const char p = s.size() >= 3 ? static_cast<char>(s[1] | 0x20) : '\0';
    base = p == 'b' ? 2 : p == 'x' ? 16 : 8;
    i = (p == 'b' || p == 'o' || p == 'x') ? 2 : 1;
    afterDigit = true;
  }
  std::uint64_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') {
      if (!afterDigit) return std::nullopt;
      afterDigit = false;
      continue;
    }
    const char lower = static_cast<char>(c | 0x20);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      digit = static_cast<unsigned>(lower - 'a' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
    afterDigit = true;
  }
  if (!afterDigit) return std::nullopt;  // a trailing "_"
  return static_cast<std::uint32_t>(value);
}

Result<DerivationPath> parsePath(std::string_view path) {
  const std::size_t s1 = path.find('/');
  const std::size_t s2 = s1 == std::string_view::npos ? s1 : path.find('/', s1 + 1);
  if (s2 == std::string_view::npos || path.find('/', s2 + 1) != std::string_view::npos) {
    return derr::ErrDerivationPath("invalid derivation path");
  }
  const std::string_view network = path.substr(0, s1);
  const std::string_view chainId = path.substr(s1 + 1, s2 - s1 - 1);
  const std::string_view list = path.substr(s2 + 1);

  if (network != "main" && network != "testnet3") {
    return derr::ErrDerivationPath("invalid derivation network");
  }
  if (!IsSignedDecimal(chainId)) return derr::ErrDerivationPath("invalid chain id");
  // The sign is dropped: only the magnitude becomes the chain code. Leading
  // zeros are skipped, and a magnitude of more digits than 2^256 - 1 has is
  // refused before any big-number work, so a huge text costs one scan.
  const std::size_t signLen = (chainId[0] == '+' || chainId[0] == '-') ? 1 : 0;
  std::string_view digits = chainId.substr(signLen);
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));

  DerivationPath out;
  out.network = std::string(network);
  const auto fillError = [](const derr::Error& e) {
    return derr::ErrDerivationPath("fill chain id error " + e.Text());
  };
  if (digits.size() > kMaxChainIdDigits) return fillError(derr::ErrNew(kFillBytesTooSmall));
  Scalar magnitude;
  if (!digits.empty()) mpz_set_str(magnitude.get_mpz_t(), std::string(digits).c_str(), 10);
  if (Status filled = fillBytes(magnitude, out.chainCode); !filled) {
    return fillError(filled.error());
  }

  // Every literal is read before any step runs; a walk uses at most
  // kKeptIndices of them, so later ones are checked but not kept.
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const auto index = parseIndexLiteral(
        list.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (!index) return derr::ErrDerivationPath("invalid int path");
    if (out.indices.size() < kKeptIndices) out.indices.push_back(*index);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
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
