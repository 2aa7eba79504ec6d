#include "manager/edwards.h"

#include <algorithm>

#include "manager/gmp_memory.h"

namespace kestrune::manager {

namespace {

using crypto::ed25519::Encoding;

// From their published values (RFC 8032, RFC 7748): p, d, and
// sqrt(-1) = 2^((p-1)/4) mod p; (p-5)/8 is the square root's exponent.
struct Field {
  Scalar p{"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFED", 16};
  Scalar d{"52036CEE2B6FFE738CC740797779E89800700A4D4141D8AB75EB4DCA135978A3", 16};
  Scalar sqrtM1{"2B8324804FC1DF0B2B4D00993DFBD7A72F431806AD2FE478C4EE1B274A0EA0B0", 16};
  Scalar expP58{(p - 5) / 8};
};

const Field& F() {
  RequireInit();
  static const Field f;
  return f;
}

// The y coordinate held (little-endian, below the sign bit) in an encoding.
Scalar EncodedY(const Encoding& enc) {
  std::array<std::uint8_t, 32> be;
  std::reverse_copy(enc.begin(), enc.end(), be.begin());
  be[0] &= 0x7F;
  return ScalarFromBytes(be);
}

// The sign bit of an encoding: the parity of x.
bool SignBit(const Encoding& enc) { return (enc[31] & 0x80) != 0; }

}  // namespace

const Scalar& EdPrime() { return F().p; }
const Scalar& EdD() { return F().d; }

Encoding EdEncode(const Scalar& x, const Scalar& y) {
  std::array<std::uint8_t, 32> be;
  WriteBigEndian(y, be);
  Encoding out;
  std::reverse_copy(be.begin(), be.end(), out.begin());
  if (mpz_odd_p(x.get_mpz_t())) out[31] |= 0x80;
  return out;
}

std::optional<std::pair<Scalar, Scalar>> EdDecode(const Encoding& enc) {
  const Field& f = F();
  const auto mod = [&f](const Scalar& v) { return Mod(v, f.p); };
  const Scalar y = EncodedY(enc);
  const bool sign = SignBit(enc);
  if (y >= f.p) return std::nullopt;
  // x^2 = u / v with u = y^2 - 1, v = d y^2 + 1; x = u v^3 (u v^7)^((p-5)/8).
  const Scalar y2 = mod(y * y);
  const Scalar u = mod(y2 - 1), v = mod(f.d * y2 + 1);
  const Scalar v3 = mod(v * v * v), v7 = mod(v3 * v3 * v);
  const Scalar t = mod(u * v7);
  Scalar x;
  mpz_powm(x.get_mpz_t(), t.get_mpz_t(), f.expP58.get_mpz_t(), f.p.get_mpz_t());
  x = mod(u * v3 * x);
  const Scalar vx2 = mod(v * x * x);
  if (vx2 != u) {
    if (vx2 != mod(f.p - u)) return std::nullopt;
    x = mod(x * f.sqrtM1);
  }
  if (x == 0 && sign) return std::nullopt;
  if ((mpz_odd_p(x.get_mpz_t()) != 0) != sign) x = f.p - x;
  return std::make_pair(x, y);
}

// Points 1, 2 and 3 = 1 + 2. With t = x1·x2, the addition law y3 = (y1·y2 + t) / (1 - d·t·y1·y2)
// gives t = a / b, a = y3 - y1·y2, b = 1 + d·y1·y2·y3; then x2 = t / x1 and x3 = (x1·y2 + y1·x2) /
// (1 + d·t·y1·y2)
//    = (x1²·y2·b + y1·a) / (x1·(b + d·a·y1·y2)): one inversion.
std::optional<std::array<std::uint8_t, 32>> EdSumX(const std::array<std::uint8_t, 32>& x1Bytes,
                                                   const Encoding& e1, const Encoding& e2,
                                                   const Encoding& e3) {
  const Scalar& p = F().p;
  const Scalar& d = F().d;
  const Scalar x1 = ScalarFromBytes(x1Bytes);
  const Scalar y1 = EncodedY(e1), y2 = EncodedY(e2), y3 = EncodedY(e3);
  const Scalar y1y2 = y1 * y2 % p;
  Scalar a = y3 - y1y2;
  if (sgn(a) < 0) a += p;
  const Scalar b = (d * y1y2 % p * y3 + 1) % p;
  const Scalar num = (x1 * x1 % p * y2 % p * b + y1 * a) % p;
  const Scalar den = x1 * ((b + d * a % p * y1y2) % p) % p;
  Scalar inv;
  if (mpz_invert(inv.get_mpz_t(), den.get_mpz_t(), p.get_mpz_t()) == 0) return std::nullopt;
  const Scalar x3 = num * inv % p;
  if ((mpz_odd_p(x3.get_mpz_t()) != 0) != SignBit(e3)) return std::nullopt;
  std::array<std::uint8_t, 32> out;
  WriteBigEndian(x3, out);
  return out;
}

}  // namespace kestrune::manager
