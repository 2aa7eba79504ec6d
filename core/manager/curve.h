// Curves and affine curve points. A CurvePoint is only made through
// NewECPoint, which tests that the point lies on its curve.
#pragma once

#include <optional>

#include "manager/big.h"

namespace kestrune::manager {

enum class Curve { Secp256k1, Edwards25519 };

// Returns the order of the curve's base point (n or l).
const Scalar& CurveOrder(Curve curve);
// Returns the curve's field prime p.
const Scalar& FieldPrime(Curve curve);

struct CurvePoint {
  Curve curve;
  Scalar x;
  Scalar y;
};

// Returns the point (x, y) on curve, or nothing when a coordinate is missing,
// lies outside [0, p) or the point does not satisfy the curve equation.
// Callers report a failure with kNotOnCurve under their own prefix.
std::optional<CurvePoint> NewECPoint(Curve curve, const std::optional<Scalar>& x,
                                     const std::optional<Scalar>& y);

// The text of an off-curve point.
inline constexpr std::string_view kNotOnCurve =
    "NewECPoint: the given point is not on the elliptic curve";

}  // namespace kestrune::manager
