// Share combination: the group secret from the three party shares.
#pragma once

#include <span>

#include "derr/result.h"
#include "manager/big.h"
#include "manager/curve.h"
#include "manager/xi.h"

namespace kestrune::manager {

// Returns the value at zero, modulo the order N of curve, of the polynomial
// of degree at most 2 through the three points (shareId, xi) by Lagrange
// interpolation; identifiers and values may be any non-negative values and
// are reduced only inside the arithmetic. The result is in [0, N). Fails
// with ErrReConstruct when shares does not hold exactly three records or
// two identifiers are congruent modulo N. Never throws.
Result<Scalar> reConstruct(std::span<const Xi> shares, Curve curve);

}  // namespace kestrune::manager
