// How many processors this process may run on: the count a pool of threads
// sizes itself by.
#pragma once

#include <cstddef>

namespace kestrune {

// Returns the number of processors this process may run on
// (sched_getaffinity, so taskset and cgroup cpusets count), at least 1.
// Never fails: when the system does not say, it falls back to the
// hardware's count.
std::size_t ProcessorsAvailable();

}  // namespace kestrune
