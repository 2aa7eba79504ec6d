/*
 * Bounds a recovery's thread count by processors and cap.
 */
#include "runner/pool_size.h"

#include <algorithm>

#include "common/processors.h"

namespace kestrune::shell {

// 20 processors give 16 threads; 4 give 4.
std::size_t PoolSize() { return std::min(ProcessorsAvailable(), kMaxPoolThreads); }

}  // namespace kestrune::shell
