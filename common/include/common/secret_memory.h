// Memory for secrets, kept out of swap and out of core files: page-aligned
// arenas (mmap) that are locked (mlock) and marked MADV_DONTDUMP. Small
// blocks come from a pool of arenas with a free list; a large block (the
// recovered-key text) gets its own mapping. Pages are locked while the lock
// limit (RLIMIT_MEMLOCK) allows; past it the memory is plain (still left out
// of core files) and one warning line goes to standard error.
//
// The pool is off until UseLockedSecretMemory() is called; until then the
// wiping containers take their memory from operator new, as a library user
// of common expects. Blocks are never wiped here: the containers wipe them
// before they give them back.
#pragma once

#include <cstddef>

namespace kestrune {

// Turns the pool on for the rest of the process. Thread-safe; idempotent.
void UseLockedSecretMemory() noexcept;

// Whether the pool is on.
bool LockedSecretMemoryInUse() noexcept;

// A block of at least `bytes` bytes, aligned for any object, from the pool.
// Throws std::bad_alloc when no memory can be mapped.
void* AllocateSecretMemory(std::size_t bytes);

// Gives back a block of the pool; returns false (and does nothing) when `p`
// did not come from the pool.
bool ReleaseSecretMemory(void* p) noexcept;

// Bytes of the pool's memory that are locked now (for tests).
std::size_t LockedSecretBytes() noexcept;

// Bytes that are not zero in the pool's free memory that is still mapped: what
// a released block left unwiped (for the hygiene check; goal 0).
std::size_t UnwipedFreeSecretBytes() noexcept;

}  // namespace kestrune
