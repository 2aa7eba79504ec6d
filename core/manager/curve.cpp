#include "manager/curve.h"

namespace kestrune::manager {

namespace {
const Scalar& SecpPrime() {
  static const Scalar p("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEFFFFFC2F", 16);
  return p;
}
const Scalar& EdPrime() {
  // Returns a Scalar, not a gmpxx expression that would refer to the dead v.
  static const Scalar p = []() -> Scalar {
    Scalar v;
    mpz_ui_pow_ui(v.get_mpz_t(), 2, 255);
    return v - 19;
  }();
  return p;
}
// d = -121665/121666 mod p.
const Scalar& EdD() {
  static const Scalar d = [] {
    const Scalar& p = EdPrime();
    Scalar inv;
    const Scalar den(121666);
    mpz_invert(inv.get_mpz_t(), den.get_mpz_t(), p.get_mpz_t());
    Scalar v = (p - 121665) * inv;
    mpz_mod(v.get_mpz_t(), v.get_mpz_t(), p.get_mpz_t());
    return v;
  }();
  return d;
}
Scalar Mod(const Scalar& v, const Scalar& m) {
  Scalar r;
  mpz_mod(r.get_mpz_t(), v.get_mpz_t(), m.get_mpz_t());
  return r;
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
