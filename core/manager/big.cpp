#include "manager/big.h"

namespace kestrune::manager {

SecureBytes MinimalBytes(const Scalar& v) {
  const std::size_t n = mpz_sgn(v.get_mpz_t()) == 0 ? 0 : (mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8;
  SecureBytes out(n);
  if (n) mpz_export(out.data(), nullptr, 1, 1, 1, 0, v.get_mpz_t());
  return out;
}

SecureBytes BigIntTo32Bytes(const Scalar& v) {
  SecureBytes min = MinimalBytes(v);
  if (min.size() >= 32) return min;
  SecureBytes out(32, 0);
  std::copy(min.begin(), min.end(), out.begin() + static_cast<std::ptrdiff_t>(32 - min.size()));
  return out;
}

Scalar ScalarFromBytes(std::span<const std::uint8_t> bytes) {
  Scalar v;
  if (!bytes.empty()) mpz_import(v.get_mpz_t(), bytes.size(), 1, 1, 1, 0, bytes.data());
  return v;
}

const Scalar& SecpOrder() {
  static const Scalar n("FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEBAAEDCE6AF48A03BBFD25E8CD0364141", 16);
  return n;
}

const Scalar& EdOrder() {
  static const Scalar l = [] {
    Scalar v;
    mpz_ui_pow_ui(v.get_mpz_t(), 2, 252);
    return v + Scalar("27742317777372353535851937790883648493", 10);
  }();
  return l;
}

const Scalar& Zero() {
  static const Scalar zero(0);
  return zero;
}

}  // namespace kestrune::manager
