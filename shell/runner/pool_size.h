// How many threads a recovery may run at once.
#pragma once

#include <cstddef>

namespace kestrune::shell {

// More threads than this gain little: the chunks then finish too fast to
// outweigh their start.
inline constexpr std::size_t kMaxPoolThreads = 16;

// Returns the number of processors this process may run on
// (sched_getaffinity), at least 1 and at most kMaxPoolThreads. Never fails:
// when the system does not say, it falls back to the hardware's count.
std::size_t PoolSize();

}  // namespace kestrune::shell
