// A block set aside to answer with when memory has run out.
#pragma once

#include <atomic>
#include <string_view>

namespace kestrune::derr {

// The envelope of a recovery that ran out of memory: what resultToCChar
// gives for the lower-layer error std::bad_alloc.
inline constexpr std::string_view kOutOfMemoryEnvelope =
    R"({"data":"","log_msg":"std::bad_alloc","msg":"恢复失败，请检测助记词或恢复文件是否正确","ok":false})";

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
