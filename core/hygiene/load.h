// Load checks: a large wallet data file and a large text of junk through
// Recover, with the peak memory of the process beside its goal. Memory
// figures and sizes are in MB = 10^6 bytes; the memory goal is that the
// growth during the call stays within 4 x the envelope's size +
// kMemoryGoalAllowanceBytes (common/testing/peak_memory.h).
#pragma once

#include <cstddef>
#include <string_view>

#include "common/testing/hygiene_cases.h"

namespace kestrune::hygiene {

// Runs Recover on a wallet made of base's header and its records repeated
// until it holds `records` records (a multiple of base's count; base must be
// a successful case whose header is one line). Checks that the answer is
// exactly base's recovered file with its rows repeated as often. Prints the
// figures; returns true when the answer is right and the memory goal holds.
bool RecordsLoad(const Case& base, std::size_t records);

// Runs Recover with base's mnemonics on `megabytes` MB of pseudo-random bytes
// (no NUL). Checks that the answer is the wallet data file's reading error.
// Prints the figures; returns true when the answer is right and the memory
// goal holds.
bool JunkLoad(const Case& base, std::size_t megabytes);

// Runs Recover with base's mnemonics on a one-record wallet whose derivation
// path is huge: kind "chainid", a chain id of `amount` MB of digits (too big
// for a chain code), or kind "indices", a list of `amount` indices (more than
// a walk reaches). Checks that the answer is exactly that path's error, that
// the call takes at most 1 s of processor time and that the memory it adds
// stays within the memory goal. Prints the figures; returns true when all three hold.
bool HugePathLoad(const Case& base, std::string_view kind, std::size_t amount);

}  // namespace kestrune::hygiene
