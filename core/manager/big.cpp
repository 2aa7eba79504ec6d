#include "manager/big.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace kestrune::manager {

SecureBytes MinimalBytes(const Scalar& v) {
  const std::size_t n =
      mpz_sgn(v.get_mpz_t()) == 0 ? 0 : (mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8;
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
  // Returns a Scalar, not a gmpxx expression that would refer to the dead v.
  static const Scalar l = []() -> Scalar {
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

// Secrets pass through GMP (shares, group secrets, offsets, address secrets),
// so every block GMP releases is wiped first, and sodium is initialised
// before any primitive runs. big.cpp is linked wherever scalars are used.
namespace {

void* GmpAlloc(std::size_t n) {
  void* p = std::malloc(n);
  if (p == nullptr) std::abort();
  return p;
}

void GmpFree(void* p, std::size_t n) {
  if (p == nullptr) return;
  sodium_memzero(p, n);
  std::free(p);
}

void* GmpRealloc(void* p, std::size_t old_n, std::size_t new_n) {
  void* q = GmpAlloc(new_n);
  std::memcpy(q, p, old_n < new_n ? old_n : new_n);
  GmpFree(p, old_n);
  return q;
}

__attribute__((constructor)) void InitCorePrimitives() {
  if (sodium_init() < 0) std::abort();
  mp_set_memory_functions(GmpAlloc, GmpRealloc, GmpFree);
}

}  // namespace

}  // namespace kestrune::manager
