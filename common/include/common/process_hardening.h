// What both programs do on their first line: no core file (RLIMIT_CORE 0,
// soft and hard), not dumpable (no ptrace attach and no /proc/PID/mem for
// other processes of the same user), and the wiping containers on locked
// memory that is left out of core files (secret_memory.h).
#pragma once

namespace kestrune {

void HardenProcess() noexcept;

}  // namespace kestrune
