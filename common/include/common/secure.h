// Containers whose memory is wiped before it is released, for secrets
// (mnemonics, entropy, shares, keys, passphrases). SecureString keeps even a
// short text in its allocator's block, never inside the object. Once a
// program has called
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
#include <type_traits>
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

// A std::string whose text always lives in the allocator's block, whatever
// its length: never in the object's own (short-string) buffer, which sits
// wherever the object does (a stack frame, a plain heap object), outside the
// locked pool. Every constructor but the move takes a block first, the
// writing members are wrapped to leave the inline buffer before they write
// (a moved-from object is empty and inline until it is written again), and
// nothing shrinks the block back into the object. The block is wiped on
// release. Calls through a reference to the base type are not covered.
class SecureString : public std::basic_string<char, std::char_traits<char>, WipingAllocator<char>> {
  using Base = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

  template <class... A>
  static constexpr bool kCopies = sizeof...(A) == 1 &&
                                  (std::is_same_v<std::remove_cvref_t<A>, SecureString> && ...);

 public:
  SecureString() { LeaveInline(); }
  // Whatever std::string can be made from, made in a block of the allocator;
  // implicit where std::string's constructor is.
  template <class... A>
  requires(std::is_constructible_v<Base, A...> &&
           !kCopies<A...>) explicit(sizeof...(A) == 1 && !(std::is_convertible_v<A, Base> && ...))
      SecureString(A&&... a) {  // NOLINT(google-explicit-constructor)
    LeaveInline();
    Base::assign(std::forward<A>(a)...);
  }
  SecureString(const SecureString& other) : SecureString() { Base::assign(other); }
  // Takes the other's block; the other is left empty.
  SecureString(SecureString&&) noexcept = default;
  SecureString& operator=(const SecureString& other) {
    if (this != &other) {
      LeaveInline();
      Base::operator=(other);
    }
    return *this;
  }
  // Takes the other's block (or copies its text into this one's block).
  SecureString& operator=(SecureString&& other) noexcept {
    if (this != &other) Base::operator=(std::move(other));
    return *this;
  }
  ~SecureString() {
    sodium_memzero(Base::data(), Base::capacity());
    if (!IsInline()) {
      // Hand the block to a temporary (the allocator wipes it), which leaves
      // this object on its inline buffer, wiped next.
      Base released(std::move(static_cast<Base&>(*this)));
    }
    WipeInline();
  }

  template <class... A>
  SecureString& assign(A&&... a) {
    LeaveInline();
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
    LeaveInline(n);
    Base::reserve(n);
  }
  // Keeps the block: a shorter one could be the inline buffer.
  void shrink_to_fit() noexcept {}
  // The part from `pos` on, at most `n` bytes, in a block of its own.
  SecureString substr(size_type pos = 0, size_type n = npos) const {
    return SecureString(*this, pos, n);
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
  // Moves an inline text to a block of at least `room` bytes, more than the
  // inline buffer holds, and wipes the inline buffer.
  void LeaveInline(size_type room = 0) {
    if (!IsInline()) return;
    Base block(Base::get_allocator());
    block.reserve(std::max(room, Base::capacity() + 1));
    block.append(Base::data(), Base::size());
    WipeInline();
    Base::operator=(std::move(block));
  }
};

// Wipes a plain buffer; for stack arrays holding secrets.
inline void Wipe(void* p, std::size_t n) { sodium_memzero(p, n); }

// Wipes the whole buffer of a plain string (its contents become zero bytes);
// for texts that may hold a part of a secret, before they are released.
inline void WipeString(std::string& s) noexcept { sodium_memzero(s.data(), s.capacity()); }

}  // namespace kestrune
