// The peak resident memory of this process, as the benchmark and the
// hygiene load checks measure and print it.
#pragma once

#include <cstddef>

namespace kestrune::testing {

// Bytes in one MB of every printed memory figure: MB = 10^6 bytes.
inline constexpr double kBytesPerMB = 1e6;

// The memory goal of one Recover is 4 x its envelope's size plus this
// allowance (libraries, input text and working memory): the benchmark holds
// the whole process's peak to it, the hygiene load check the growth during
// the call.
inline constexpr double kMemoryGoalAllowanceBytes = 50 * kBytesPerMB;

// Returns the resident high-water mark of this process (VmHWM), in bytes,
// or 0 when /proc/self/status cannot be read. Unlike getrusage's ru_maxrss
// it starts afresh at exec, so a parent's memory at the fork does not count.
std::size_t PeakResidentBytes();

}  // namespace kestrune::testing
