// A block set aside to answer with when memory has run out.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <string_view>

#include "derr/err.h"

namespace kestrune::derr {

namespace detail {

// The generic failure message needs no JSON escaping, so the out-of-memory
// envelope is the message between these two fixed parts, joined at compile
// time into static text for the spare buffer.
inline constexpr std::string_view kOutOfMemoryHead =
    R"({"data":"","log_msg":"std::bad_alloc","msg":")";
inline constexpr std::string_view kOutOfMemoryTail = R"(","ok":false})";
inline constexpr auto kOutOfMemoryChars = [] {
  std::array<char, kOutOfMemoryHead.size() + kGenericFailureMsg.size() + kOutOfMemoryTail.size()>
      out{};
  auto at = std::copy(kOutOfMemoryHead.begin(), kOutOfMemoryHead.end(), out.begin());
  at = std::copy(kGenericFailureMsg.begin(), kGenericFailureMsg.end(), at);
  std::copy(kOutOfMemoryTail.begin(), kOutOfMemoryTail.end(), at);
  return out;
}();

}  // namespace detail

// The envelope of a recovery that ran out of memory: what resultToCChar
// gives for the lower-layer error std::bad_alloc.
inline constexpr std::string_view kOutOfMemoryEnvelope(detail::kOutOfMemoryChars.data(),
                                                       detail::kOutOfMemoryChars.size());

// Holds one malloc'd block with room for a fixed text, so that the text can
// be handed out, in a buffer the caller frees, without allocating.
// Thread-safe.
class SpareBuffer {
 public:
  // text must be static.
  explicit SpareBuffer(std::string_view text) : text_(text) {}
  SpareBuffer(const SpareBuffer&) = delete;
  SpareBuffer& operator=(const SpareBuffer&) = delete;

  // Sets a block aside unless one is; does nothing when malloc fails.
  void Refill() noexcept;
  // Returns the set-aside block holding the text and its NUL (the caller
  // owns it), or null when no block is set aside.
  char* Take() noexcept;

 private:
  std::string_view text_;
  std::atomic<char*> block_{nullptr};
};

}  // namespace kestrune::derr
