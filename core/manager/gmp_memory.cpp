#include "manager/gmp_memory.h"

#include <gmp.h>
#include <sodium.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kestrune::manager {

// Secrets pass through GMP (shares, group secrets, offsets, address secrets),
// so every block GMP releases is wiped first.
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

std::atomic<bool> gInstalled{false};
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

}  // namespace

void InstallGmpMemory() noexcept {
  mp_set_memory_functions(GmpAlloc, GmpRealloc, GmpFree);
  gInstalled.store(true, std::memory_order_release);
}

void RequireInit() noexcept {
  if (gInstalled.load(std::memory_order_acquire)) return;
  std::fputs("kestrune core: internals called before InitCore()\n", stderr);
  std::abort();
}

void CheckBigNumberMemory() {
  if (!tRanShort) return;
  tRanShort = false;
  throw std::bad_alloc();
}

void ClearBigNumberMemoryMark() noexcept { tRanShort = false; }

}  // namespace kestrune::manager
