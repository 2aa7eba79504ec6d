/*
 * Selects a curve's order and field prime, and builds a CurvePoint once a coordinate pair passes
 * the presence, range and equation tests for that prime. On edwards25519 the prime and d abort the
 * process unless InitCore has run.
 */
#include "manager/curve.h"

#include "manager/edwards.h"

namespace kestrune::manager {

namespace {
// p = 2^256 - 2^32 - 977 (SEC 2).
const Scalar& SecpPrime() {
  static const Scalar p("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F", 16);
  return p;
}
}  // namespace

const Scalar& CurveOrder(Curve curve) {
  return curve == Curve::Secp256k1 ? SecpOrder() : EdOrder();
}

const Scalar& FieldPrime(Curve curve) {
  return curve == Curve::Secp256k1 ? SecpPrime() : EdPrime();
}

std::optional<CurvePoint> NewECPoint(Curve curve, const std::optional<Scalar>& x,
                                     const std::optional<Scalar>& y) {
  if (!x || !y) return std::nullopt;
  const Scalar& p = FieldPrime(curve);
  // The range test is needed because the equation works modulo p: x + p would satisfy it as x
  // does, giving one point two spellings.
  if (sgn(*x) < 0 || sgn(*y) < 0 || *x >= p || *y >= p) return std::nullopt;
  const Scalar x2 = Mod(*x * *x, p), y2 = Mod(*y * *y, p);
  bool on_curve;
  if (curve == Curve::Secp256k1) {
    on_curve = y2 == Mod(x2 * *x + 7, p);
  } else {
    // -x^2 + y^2 = 1 + d x^2 y^2
    on_curve = Mod(y2 - x2, p) == Mod(1 + EdD() * Mod(x2 * y2, p), p);
  }
  if (!on_curve) return std::nullopt;
  return CurvePoint{curve, *x, *y};
}

}  // namespace kestrune::manager
