#include "init.h"

#include <sodium.h>

#include <cstdlib>

#include "derr/spare_buffer.h"
#include "manager/gmp_memory.h"
#include "version_text.h"

namespace kestrune {

derr::SpareBuffer& envelopeSpare() noexcept {
  static derr::SpareBuffer spare(derr::kOutOfMemoryEnvelope);
  return spare;
}

derr::SpareBuffer& versionSpare() noexcept {
  static derr::SpareBuffer spare(kVersionText);
  return spare;
}

void InitCore() noexcept {
  // A function-local static: run once, other threads wait for it. The spares
  // come first, before anything else can take the memory they need.
  static const bool done = [] {
    envelopeSpare().Refill();
    versionSpare().Refill();
    if (sodium_init() < 0) std::abort();
    manager::InstallGmpMemory();
    return true;
  }();
  (void)done;
}

}  // namespace kestrune
