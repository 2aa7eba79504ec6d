// How many threads a recovery may run at once.
#pragma once

#include <cstddef>

namespace kestrune::shell {

// More threads than this gain little: the chunks then finish too fast to
// outweigh their start.
inline constexpr std::size_t kMaxPoolThreads = 16;

// Returns ProcessorsAvailable() (common/processors.h), at most
// kMaxPoolThreads. Never fails.
std::size_t PoolSize();

}  // namespace kestrune::shell
