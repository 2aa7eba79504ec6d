// The locked pool behind the wiping containers (see secret_memory.h).
//
// libsodium's sodium_malloc would also lock and guard its blocks, but it maps
// at least three pages (two guard pages) per allocation: far too costly for
// the many short strings (words, lines, hex values) a recovery holds. So small
// blocks share arenas here, in the way a locked page pool does it, and only a
// large block gets a mapping of its own.
#include "common/secret_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <unordered_map>
#include <utility>

namespace kestrune {
namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t kArenaBytes = std::size_t{256} * 1024;
// Larger blocks get a mapping of their own.
constexpr std::size_t kLargeBlock = std::size_t{64} * 1024;

std::atomic<bool> pool_on{false};

std::size_t PageSize() {
  static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// One mapping: an arena with a free list, or a single large block.
struct Mapping {
  char* base = nullptr;
  std::size_t size = 0;
  std::size_t locked = 0;  // bytes locked from base on
  bool arena = false;
  // Arena only: free ranges by address and by size (best fit), used blocks.
  std::map<char*, std::size_t> free_by_address;
  std::set<std::pair<std::size_t, char*>> free_by_size;
  std::unordered_map<char*, std::size_t> used;

  void AddFree(char* at, std::size_t n) {
    // Merge with the free neighbours.
    auto next = free_by_address.lower_bound(at);
    if (next != free_by_address.end() && at + n == next->first) {
      free_by_size.erase({next->second, next->first});
      n += next->second;
      next = free_by_address.erase(next);
    }
    if (next != free_by_address.begin()) {
      auto prev = std::prev(next);
      if (prev->first + prev->second == at) {
        free_by_size.erase({prev->second, prev->first});
        at = prev->first;
        n += prev->second;
        free_by_address.erase(prev);
      }
    }
    free_by_address.emplace(at, n);
    free_by_size.emplace(n, at);
  }

  char* TakeFree(std::size_t n) {
    auto fit = free_by_size.lower_bound({n, nullptr});
    if (fit == free_by_size.end()) return nullptr;
    const auto [size, at] = *fit;
    free_by_size.erase(fit);
    free_by_address.erase(at);
    if (size > n) {
      free_by_address.emplace(at + n, size - n);
      free_by_size.emplace(size - n, at + n);
    }
    used.emplace(at, n);
    return at;
  }
};

class Pool {
 public:
  void* Allocate(std::size_t bytes) {
    const std::size_t n = RoundUp(bytes == 0 ? 1 : bytes, kAlign);
    const std::lock_guard<std::mutex> hold(mutex_);
    if (n >= kLargeBlock) {
      Mapping& m = Map(RoundUp(n, PageSize()), false);
      return m.base;
    }
    // The arena that served last first: a run of allocations fills one arena
    // after the other without a search through all of them each time.
    if (hint_ != nullptr) {
      if (char* at = hint_->TakeFree(n)) return at;
    }
    for (auto& [base, m] : mappings_) {
      if (!m.arena || &m == hint_) continue;
      if (char* at = m.TakeFree(n)) {
        hint_ = &m;
        return at;
      }
    }
    Mapping& m = Map(kArenaBytes, true);
    m.AddFree(m.base, m.size);
    hint_ = &m;
    return m.TakeFree(n);
  }

  bool Release(void* p) {
    char* at = static_cast<char*>(p);
    const std::lock_guard<std::mutex> hold(mutex_);
    auto it = mappings_.upper_bound(at);
    if (it == mappings_.begin()) return false;
    --it;
    Mapping& m = it->second;
    if (at >= m.base + m.size) return false;
    if (!m.arena) {
      Unmap(m);
      mappings_.erase(it);
      return true;
    }
    const auto used = m.used.find(at);
    if (used == m.used.end()) return false;
    const std::size_t n = used->second;
    m.used.erase(used);
    m.AddFree(at, n);
    // An arena that is empty again goes back to the system, unless it is the
    // last one (kept for the next short string).
    if (m.used.empty() && arena_count_ > 1) {
      Unmap(m);
      mappings_.erase(it);
    }
    return true;
  }

  std::size_t Unwiped() {
    const std::lock_guard<std::mutex> hold(mutex_);
    std::size_t total = 0;
    for (const auto& entry : mappings_) {
      for (const auto& [at, n] : entry.second.free_by_address) {
        for (std::size_t i = 0; i < n; ++i) total += at[i] != 0 ? 1 : 0;
      }
    }
    return total;
  }

  std::size_t Locked() {
    const std::lock_guard<std::mutex> hold(mutex_);
    std::size_t total = 0;
    for (const auto& entry : mappings_) total += entry.second.locked;
    return total;
  }

 private:
  Mapping& Map(std::size_t size, bool arena) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    char* base = static_cast<char*>(p);
#ifdef MADV_DONTDUMP
    ::madvise(base, size, MADV_DONTDUMP);
#endif
    Mapping& m = mappings_[base];
    m.base = base;
    m.size = size;
    m.arena = arena;
    if (arena) ++arena_count_;
    Lock(m);
    return m;
  }

  // Locks the mapping whole, else page by page as far as the limit allows.
  void Lock(Mapping& m) {
    if (::mlock(m.base, m.size) == 0) {
      m.locked = m.size;
      return;
    }
    const std::size_t page = PageSize();
    while (m.locked < m.size && ::mlock(m.base + m.locked, page) == 0) m.locked += page;
    if (m.locked < m.size && !warned_) {
      warned_ = true;
      std::fputs("warning: memory lock limit reached; secrets may be swapped to disk\n", stderr);
    }
  }

  void Unmap(Mapping& m) {
    if (&m == hint_) hint_ = nullptr;
    if (m.locked > 0) ::munlock(m.base, m.locked);
    ::munmap(m.base, m.size);
    if (m.arena) --arena_count_;
  }

  std::mutex mutex_;
  std::map<char*, Mapping> mappings_;
  Mapping* hint_ = nullptr;
  std::size_t arena_count_ = 0;
  bool warned_ = false;
};

// Never destroyed: containers of static objects release their blocks after
// every destructor of this file has run.
Pool& ThePool() {
  static Pool* const pool = new Pool;  // NOLINT(cppcoreguidelines-owning-memory)
  return *pool;
}

}  // namespace

void UseLockedSecretMemory() noexcept {
  ThePool();
  pool_on.store(true, std::memory_order_release);
}

bool LockedSecretMemoryInUse() noexcept { return pool_on.load(std::memory_order_acquire); }

void* AllocateSecretMemory(std::size_t bytes) { return ThePool().Allocate(bytes); }

bool ReleaseSecretMemory(void* p) noexcept {
  if (p == nullptr || !LockedSecretMemoryInUse()) return false;
  return ThePool().Release(p);
}

std::size_t LockedSecretBytes() noexcept {
  return LockedSecretMemoryInUse() ? ThePool().Locked() : 0;
}

std::size_t UnwipedFreeSecretBytes() noexcept {
  return LockedSecretMemoryInUse() ? ThePool().Unwiped() : 0;
}

}  // namespace kestrune
