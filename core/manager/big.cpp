#include "manager/big.h"

#include <sodium.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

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
//
// GMP's allocation functions must not return null, and GMP is not safe to
// unwind through (a failed allocation can leave a number pointing at freed
// limbs). So when malloc fails, GMP is served from a static reserve and the
// calling thread is marked; the core's own code turns the mark into
// std::bad_alloc at its next check (CheckBigNumberMemory). The core's numbers
// are at most a few hundred bits, so the reserve's blocks fit every request.
namespace {

constexpr std::size_t kReserveBlock = 256;  // bytes; the core asks for far less
constexpr std::size_t kReserveBlocks = 256;

struct Reserve {
  alignas(std::max_align_t) unsigned char blocks[kReserveBlocks][kReserveBlock];
  std::atomic<bool> used[kReserveBlocks];
};
Reserve gReserve;

thread_local bool tRanShort = false;

void* FromReserve(std::size_t n) {
  if (n > kReserveBlock) return nullptr;
  for (std::size_t i = 0; i < kReserveBlocks; ++i) {
    if (!gReserve.used[i].exchange(true, std::memory_order_acquire)) return gReserve.blocks[i];
  }
  return nullptr;
}

// The reserve block index of p, or kReserveBlocks when p is a heap block.
std::size_t ReserveIndex(const void* p) {
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const auto first = reinterpret_cast<std::uintptr_t>(&gReserve.blocks[0][0]);
  if (at < first || at >= first + sizeof gReserve.blocks) return kReserveBlocks;
  return (at - first) / kReserveBlock;
}

void* GmpAlloc(std::size_t n) {
  if (void* p = std::malloc(n)) return p;
  tRanShort = true;
  void* p = FromReserve(n);
  if (p == nullptr) std::abort();  // GMP cannot go on without the block
  return p;
}

void GmpFree(void* p, std::size_t n) {
  if (p == nullptr) return;
  sodium_memzero(p, n);
  if (const std::size_t i = ReserveIndex(p); i < kReserveBlocks) {
    gReserve.used[i].store(false, std::memory_order_release);
  } else {
    std::free(p);
  }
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

void CheckBigNumberMemory() {
  if (!tRanShort) return;
  tRanShort = false;
  throw std::bad_alloc();
}

void ClearBigNumberMemoryMark() noexcept { tRanShort = false; }

}  // namespace kestrune::manager
