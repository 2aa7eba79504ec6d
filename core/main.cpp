// The core's C entry points. No C++ exception crosses this interface: one
// that escapes (a failed allocation) becomes a failure envelope, and when
// even that cannot be allocated, the answer comes from a spare buffer.
#include <sodium.h>

#include <array>
#include <cstddef>
#include <exception>
#include <string_view>

#include "derr/envelope.h"
#include "derr/spare_buffer.h"
#include "init.h"
#include "kestrune_core.h"
#include "manager/gmp_memory.h"
#include "recover_batches.h"
#include "version_text.h"

namespace {

// A null pointer is read as the empty text.
std::string_view TextOf(const char* s) { return s == nullptr ? std::string_view() : s; }

// The failure envelope of a call that threw what; the spare envelope when
// that cannot be allocated either.
char* FailureEnvelope(const char* what) noexcept {
  try {
    return kestrune::derr::resultToCChar("", kestrune::derr::Error::Lower(what));
  } catch (...) {
    return kestrune::envelopeSpare().Take();
  }
}

}  // namespace

extern "C" char* Version(void) noexcept {
  kestrune::InitCore();
  kestrune::versionSpare().Refill();
  try {
    return kestrune::derr::toCChar(kestrune::kVersionText);
  } catch (...) {
    return kestrune::versionSpare().Take();
  }
}

extern "C" char* Recover(const char* shard1, const char* shard2, const char* shard3,
                         const char* csv) noexcept {
  kestrune::InitCore();
  kestrune::envelopeSpare().Refill();
  kestrune::manager::ClearBigNumberMemoryMark();
  char* out;
  try {
    const std::array<std::string_view, 3> mnemonics{TextOf(shard1), TextOf(shard2), TextOf(shard3)};
    out = kestrune::recoverInBatches(mnemonics, TextOf(csv));
  } catch (const std::exception& e) {
    out = FailureEnvelope(e.what());
  } catch (...) {
    out = FailureEnvelope("internal error");
  }
  // Big-number scratch space, hash states and key bytes of the call lived on
  // the stack below this frame: clear 32 KiB of it. sodium_stackzero clears
  // below its caller's frame, which is this one.
  sodium_stackzero(std::size_t{32} * 1024);
  return out;
}
