// A field of the wallet data file, held without copying where possible.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>

namespace kestrune::types {

// Either a view of the file text, where the field stands there byte for
// byte, or its own bytes (a field built by hand, or a quoted field whose
// doubled quotation marks or CR LF line ends were undone). Reading a file
// then copies next to nothing, however large its fields. A copy owns its
// bytes, so only a moved field can outlive the text it views.
class FieldText {
 public:
  FieldText() = default;
  // Own copies of s.
  FieldText(std::string s) : owned_(std::move(s)) {}
  FieldText(const char* s) : owned_(s) {}
  // Returns a field that views s; s's bytes must outlive it and its moves.
  static FieldText View(std::string_view s) {
    FieldText f;
    f.view_ = s.data();
    f.size_ = s.size();
    return f;
  }

  FieldText(const FieldText& other) : owned_(other.view()) {}
  FieldText& operator=(const FieldText& other) {
    if (this != &other) *this = FieldText(other);
    return *this;
  }
  FieldText(FieldText&&) noexcept = default;
  FieldText& operator=(FieldText&&) noexcept = default;

  // Returns the field's bytes.
  std::string_view view() const { return view_ ? std::string_view(view_, size_) : owned_; }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return view().empty(); }

  friend bool operator==(const FieldText& a, const FieldText& b) { return a.view() == b.view(); }
  // Any text: a template, so that a literal or a std::string is compared as
  // it is, not first turned into a FieldText.
  template <class Text>
  requires std::convertible_to<const Text&, std::string_view>
  friend bool operator==(const FieldText& a, const Text& b) {
    return a.view() == std::string_view(b);
  }

 private:
  std::string owned_;
  const char* view_ = nullptr;  // set for a view
  std::size_t size_ = 0;
};

}  // namespace kestrune::types
