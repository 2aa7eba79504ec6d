// Containers whose memory is wiped before it is released, for secrets
// (mnemonics, entropy, shares, keys). Short strings live inside the object
// itself, so SecureString also wipes its inline buffer when the text moves to
// the heap and when the object dies. Once a program has called
// UseLockedSecretMemory(), their blocks come from locked memory that is left
// out of core files (secret_memory.h).
#pragma once

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "common/secret_memory.h"

namespace kestrune {

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (LockedSecretMemoryInUse()) return static_cast<T*>(AllocateSecretMemory(n * sizeof(T)));
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    sodium_memzero(p, n * sizeof(T));
    if (!ReleaseSecretMemory(p)) ::operator delete(p);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

using SecureBytes = std::vector<std::uint8_t, WipingAllocator<std::uint8_t>>;

// A std::string whose heap block is wiped on release and whose inline
// (short-string) buffer is wiped when the text leaves it and when the object
// dies. The growing members are wrapped: a text in the inline buffer is first
// moved to the heap, and the inline buffer wiped, so no byte of it stays behind
// in the object. Calls through a reference to the base type are not covered.
class SecureString : public std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> {
  using Base = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

 public:
  using Base::Base;
  SecureString(const Base& b) : Base(b) {}
  SecureString(const SecureString&) = default;
  SecureString(SecureString&&) noexcept = default;
  SecureString& operator=(const SecureString& other) {
    if (this != &other) {
      WipeInline();
      Base::operator=(other);
    }
    return *this;
  }
  SecureString& operator=(SecureString&& other) noexcept {
    if (this != &other) {
      WipeInline();
      Base::operator=(std::move(other));
    }
    return *this;
  }
  ~SecureString() {
    sodium_memzero(Base::data(), Base::capacity());
    if (!IsInline()) {
      // Hand the heap block to a temporary (the allocator wipes it), which
      // leaves this object on its inline buffer, wiped next.
      Base released(std::move(static_cast<Base&>(*this)));
    }
    WipeInline();
  }

  template <class... A>
  SecureString& assign(A&&... a) {
    WipeInline();
    Base::assign(std::forward<A>(a)...);
    return *this;
  }
  template <class... A>
  SecureString& append(A&&... a) {
    LeaveInline();
    Base::append(std::forward<A>(a)...);
    return *this;
  }
  template <class A>
  SecureString& operator+=(A&& a) {
    LeaveInline();
    Base::operator+=(std::forward<A>(a));
    return *this;
  }
  void push_back(char c) {
    LeaveInline();
    Base::push_back(c);
  }
  template <class... A>
  decltype(auto) insert(A&&... a) {
    LeaveInline();
    return Base::insert(std::forward<A>(a)...);
  }
  template <class... A>
  SecureString& replace(A&&... a) {
    LeaveInline();
    Base::replace(std::forward<A>(a)...);
    return *this;
  }
  template <class... A>
  void resize(A&&... a) {
    LeaveInline();
    Base::resize(std::forward<A>(a)...);
  }
  void reserve(size_type n) {
    if (n > Base::capacity()) LeaveInline(n);
    Base::reserve(n);
  }

 private:
  // Whether the text lives in the object's own (inline) buffer.
  bool IsInline() const noexcept {
    const std::less_equal<const void*> le;
    const std::less<const void*> lt;
    const void* d = Base::data();
    return le(static_cast<const void*>(this), d) &&
           lt(d, static_cast<const void*>(reinterpret_cast<const char*>(this) + sizeof(*this)));
  }
  // Zeroes the inline buffer, terminator included, when the text is there.
  void WipeInline() noexcept {
    if (IsInline()) sodium_memzero(Base::data(), Base::capacity() + 1);
  }
  // Moves an inline text to a heap block of at least `room` bytes and wipes
  // the inline buffer.
  void LeaveInline(size_type room = 0) {
    if (!IsInline()) return;
    Base heap(Base::get_allocator());
    heap.reserve(std::max(room, Base::capacity() + 1));
    heap.append(Base::data(), Base::size());
    WipeInline();
    Base::operator=(std::move(heap));
  }
};

// Wipes a plain buffer; for stack arrays holding secrets.
inline void Wipe(void* p, std::size_t n) { sodium_memzero(p, n); }

// Wipes the whole buffer of a plain string (its contents become zero bytes);
// for texts that may hold a part of a secret, before they are released.
inline void WipeString(std::string& s) noexcept { sodium_memzero(s.data(), s.capacity()); }

}  // namespace kestrune
