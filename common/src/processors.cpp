/*
 * Counts the processors in the caller's affinity mask, or the hardware's if that fails; an unknown
 * count of 0 becomes 1.
 */
#include "common/processors.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace kestrune {

std::size_t ProcessorsAvailable() {
  std::size_t cpus = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    cpus = static_cast<std::size_t>(CPU_COUNT(&set));
  } else {
    cpus = std::thread::hardware_concurrency();
  }
  return std::max<std::size_t>(cpus, 1);
}

}  // namespace kestrune
