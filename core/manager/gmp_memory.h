// GMP's memory as the core needs it: every released block wiped, and a
// static reserve instead of GMP's abort when the heap runs out.
#pragma once

namespace kestrune::manager {

// Makes GMP use the functions below for the whole process
// (mp_set_memory_functions). Called once, by InitCore.
void InstallGmpMemory() noexcept;

// Returns when InstallGmpMemory has run; otherwise writes a line to standard
// error and aborts: internals called without InitCore would release secrets
// unwiped. Called where scalars are made.
void RequireInit() noexcept;

// Throws std::bad_alloc when, on this thread since the last check, the heap
// could not serve a big-number allocation (it was served from the reserve,
// so every number is still sound). Called by the core between its steps.
void CheckBigNumberMemory();

// Forgets such a shortage on this thread; for the start of an entry point.
void ClearBigNumberMemoryMark() noexcept;

}  // namespace kestrune::manager
