/*
 * Keeps one filled block in an atomic pointer: Refill publishes it complete, and Take swaps in
 * null, so no two callers share it.
 */
#include "derr/spare_buffer.h"

#include <cstdlib>
#include <cstring>

namespace kestrune::derr {

void SpareBuffer::Refill() noexcept {
  // Only saves a needless malloc; the exchange below decides.
  if (block_.load(std::memory_order_acquire) != nullptr) return;
  char* fresh = static_cast<char*>(std::malloc(text_.size() + 1));
  if (fresh == nullptr) return;
  std::memcpy(fresh, text_.data(), text_.size());
  fresh[text_.size()] = '\0';
  char* none = nullptr;
  // Another thread may have set one aside meanwhile.
  if (!block_.compare_exchange_strong(none, fresh, std::memory_order_acq_rel)) std::free(fresh);
}

char* SpareBuffer::Take() noexcept { return block_.exchange(nullptr, std::memory_order_acq_rel); }

}  // namespace kestrune::derr
