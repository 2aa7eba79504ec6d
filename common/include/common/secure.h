// Containers whose memory is wiped before it is released, for secrets
// (mnemonics, entropy, shares, keys). Short strings live inside the object
// itself, so SecureString also wipes its inline buffer on destruction.
#pragma once

#include <sodium.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

namespace kestrune {

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept {
    sodium_memzero(p, n * sizeof(T));
    ::operator delete(p);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// A std::string whose heap block is wiped on release and whose inline
// (short-string) buffer is wiped when the object dies.
class SecureString : public std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> {
  using Base = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

 public:
  using Base::Base;
  SecureString(const Base& b) : Base(b) {}
  SecureString(const SecureString&) = default;
  SecureString(SecureString&&) noexcept = default;
  SecureString& operator=(const SecureString&) = default;
  SecureString& operator=(SecureString&&) noexcept = default;
  ~SecureString() {
    // Wipe the whole capacity at data(): the inline buffer of a short string,
    // else the heap block (which the allocator wipes again on release).
    sodium_memzero(Base::data(), Base::capacity());
  }
};

// Wipes a plain buffer; for stack arrays holding secrets.
inline void Wipe(void* p, std::size_t n) { sodium_memzero(p, n); }

// Wipes the whole buffer of a plain string (its contents become zero bytes);
// for texts that may hold a part of a secret, before they are released.
inline void WipeString(std::string& s) noexcept { sodium_memzero(s.data(), s.capacity()); }

}  // namespace kestrune
