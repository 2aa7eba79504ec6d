/*
 * Converts GMP integers to and from big-endian bytes, reduces them, and serves the group orders
 * from one shared object built on first use.
 */
#include "manager/big.h"

#include <algorithm>

#include "manager/gmp_memory.h"

namespace kestrune::manager {

namespace {

// The length of v's minimal big-endian form; zero has none.
std::size_t ByteLength(const Scalar& v) {
  // mpz_sizeinbase gives 1 for zero, hence the separate case; 256 has 9 bits, so (9 + 7) / 8 = 2
  // bytes.
  return sgn(v) == 0 ? 0 : (mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8;
}

// The group orders from their published values: n (SEC 2) and
// l = 2^252 + 27742317777372353535851937790883648493 (RFC 8032).
struct Orders {
  Scalar n{"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141", 16};
  Scalar l{"1000000000000000000000000000000014DEF9DEA2F79CD65812631A5CF5D3ED", 16};
  Scalar zero{0};
};

const Orders& TheOrders() {
  // Comes before the static, so that its numbers are not allocated ahead of InitCore's switch of
  // GMP's memory functions.
  RequireInit();
  static const Orders orders;
  return orders;
}

}  // namespace

bool WriteBigEndian(const Scalar& v, std::span<std::uint8_t> out) {
  const std::size_t n = ByteLength(v);
  if (n > out.size()) return false;
  std::fill(out.begin(), out.end() - static_cast<std::ptrdiff_t>(n), 0);
  // mpz_export writes the magnitude.
  if (n != 0) mpz_export(out.data() + (out.size() - n), nullptr, 1, 1, 1, 0, v.get_mpz_t());
  return true;
}

SecureBytes BigIntTo32Bytes(const Scalar& v) {
  SecureBytes out(std::max<std::size_t>(32, ByteLength(v)));
  // The result can be ignored: out has at least ByteLength(v) bytes.
  WriteBigEndian(v, out);
  return out;
}

Scalar ScalarFromBytes(std::span<const std::uint8_t> bytes) {
  RequireInit();
  Scalar v;
  if (!bytes.empty()) mpz_import(v.get_mpz_t(), bytes.size(), 1, 1, 1, 0, bytes.data());
  return v;
}

Scalar Mod(const Scalar& v, const Scalar& m) {
  Scalar r;
  // Unlike %, which keeps v's sign, mpz_mod gives -1 mod 5 as 4.
  mpz_mod(r.get_mpz_t(), v.get_mpz_t(), m.get_mpz_t());
  return r;
}

const Scalar& SecpOrder() { return TheOrders().n; }
const Scalar& EdOrder() { return TheOrders().l; }
const Scalar& Zero() { return TheOrders().zero; }

}  // namespace kestrune::manager
