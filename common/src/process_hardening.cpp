/*
 * Sets the core size limit to zero, clears the dumpable flag and turns on locked secret memory.
 */
#include "common/process_hardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include "common/secret_memory.h"

namespace kestrune {

void HardenProcess() noexcept {
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_CORE, &none);
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  UseLockedSecretMemory();
}

}  // namespace kestrune
