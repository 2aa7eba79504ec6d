/*
 * Carries party shares from mnemonic words to group public keys. A mnemonic's entropy becomes a
 * share value with an identifier derived from it, and genEddXis maps such records to their Ed25519
 * counterparts under the same identifiers. The two point functions take an already combined
 * secret, multiply the curve's base point by it and pass the coordinates through NewECPoint's
 * on-curve test.
 */
#include "manager/xi.h"

#include "crypto/bip39.h"
#include "crypto/ed25519.h"
#include "manager/edwards.h"
#include "manager/pid.h"

namespace kestrune::manager {

Result<Xi> mnemonicToXi(std::string_view mnemonic) {
  const auto decoded = crypto::bip39::MnemonicToEntropy(mnemonic);
  if (!decoded) return derr::ErrBip39Mnemonic(crypto::bip39::FailureText(decoded));
  Scalar xi = ScalarFromBytes(decoded.entropy);
  // The identifier is computed from xi before xi is moved into the record below.
  auto id = genNewPartyIdKey(xi);
  if (!id) return id.error();
  return Xi{std::move(xi), std::move(id).value()};
}

Result<std::vector<Xi>> mnemonicsToXis(std::span<const std::string_view> mnemonics) {
  std::vector<Xi> out;
  out.reserve(mnemonics.size());
  for (const std::string_view m : mnemonics) {
    auto xi = mnemonicToXi(m);
    // One bad mnemonic discards the records gathered so far; no partial list is returned.
    if (!xi) return xi.error();
    out.push_back(std::move(xi).value());
  }
  return out;
}

std::vector<Xi> genEddXis(std::span<const Xi> xis) {
  Scalar two256;
  mpz_ui_pow_ui(two256.get_mpz_t(), 2, 256);
  std::vector<Xi> out;
  out.reserve(xis.size());
  for (const Xi& r : xis) {
    // k = seed ‖ A, 64 bytes; seed is the 32-byte form (leading zeros kept).
    SecureBytes k = BigIntTo32Bytes(Scalar(r.xi % two256));
    // The public key must be taken while k holds the seed alone. Appending it then gives the 64
    // bytes that are reduced modulo l.
    const auto pub = crypto::ed25519::SeedPublicKey(std::span(k).first<32>());
    k.insert(k.end(), pub.begin(), pub.end());
    out.push_back(Xi{Scalar(ScalarFromBytes(k) % EdOrder()), r.shareId});
  }
  return out;
}

Result<CurvePoint> xiToEcdsaPkEcPoint(const Scalar& secret) {
  const SecureBytes d = BigIntTo32Bytes(secret);
  const auto xy = strictEcdsaPublicKey(d);
  if (!xy) return derr::NewEcdsaPrivateKeyError(xy.error().Text());
  const std::span<const std::uint8_t> p = xy.value();
  // The 64 bytes split into X, then Y. p is a view into xy, which must outlive it.
  auto point =
      NewECPoint(Curve::Secp256k1, ScalarFromBytes(p.first(32)), ScalarFromBytes(p.subspan(32)));
  if (!point) return derr::NewEcPointError(kNotOnCurve);
  return *point;
}

Result<CurvePoint> xiToEddsaPkEcPoint(const Scalar& secret) {
  const SecureBytes d = BigIntTo32Bytes(secret);
  // A secret of 2^256 or more comes back longer than 32 bytes, so this is a test of magnitude and
  // guards first<32>() below.
  if (d.size() != 32) return derr::NewEddsaPrivateKeyError("bad private scalar size");
  const Scalar value = ScalarFromBytes(d);
  // A secret equal to l passes this test; BaseMul then refuses it, since the multiple is the
  // identity. solAddressOfKey instead gives that key an address.
  if (value > EdOrder()) return derr::NewEddsaPrivateKeyError("not on subgroup (>N)");
  if (value <= Zero()) return derr::NewEddsaPrivateKeyError("zero or negative scalar");
  const auto enc = crypto::ed25519::BaseMul(std::span(d).first<32>());
  if (!enc) return derr::NewEddsaPrivateKeyError("scalarbase mult failure to get pubkey");
  // An encoding that decodes to no point leaves both coordinates missing,
  // which the on-curve test reports.
  const auto xy = EdDecode(*enc);
  std::optional<Scalar> x, y;
  if (xy) {
    x = xy->first;
    y = xy->second;
  }
  auto point = NewECPoint(Curve::Edwards25519, x, y);
  if (!point) return derr::NewEcPointError(kNotOnCurve);
  return *point;
}

}  // namespace kestrune::manager
