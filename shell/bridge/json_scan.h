// A streaming reader of JSON text for messages that carry secrets: string
// values are decoded straight into the caller's wiping string, and the reader
// itself keeps no copy of anything it reads.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/secure.h"

namespace kestrune::shell {

// Reads tokens from `text`, which must outlive the scanner. Every reading
// function returns false at a fault (the position is then unspecified).
class JsonScanner {
 public:
  // Values nested deeper than this are refused by Skip.
  static constexpr int kMaxDepth = 256;

  explicit JsonScanner(std::string_view text) : text_(text) {}

  // The next byte, or '\0' at the end.
  char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }
  // Takes the next byte when it is `c`.
  bool Eat(char c);
  // Skips JSON white space.
  void SkipSpace();
  bool AtEnd() const { return pos_ == text_.size(); }
  // Reads one string token and appends its decoded text to `out`. Refuses raw
  // control characters, unknown escapes and unpaired surrogate escapes.
  bool String(SecureString& out);
  // Skips one value (of any kind) at nesting level `depth`, 1 at the top.
  bool Skip(int depth);
  // Reads one object. For each member, calls `read_value(key)` with the
  // scanner at the member's value (space skipped); it reads the value and
  // returns false to refuse it. False on a malformed object or a refusal.
  template <class ReadValue>
  bool Object(ReadValue&& read_value);

 private:
  bool Word(std::string_view word);
  bool Digits();
  bool Number();
  bool Hex4(unsigned& out);
  static void AppendUtf8(unsigned cp, SecureString& out);

  std::string_view text_;
  std::size_t pos_ = 0;
};

template <class ReadValue>
bool JsonScanner::Object(ReadValue&& read_value) {
  SkipSpace();
  if (!Eat('{')) return false;
  SkipSpace();
  if (Eat('}')) return true;
  for (;;) {
    SecureString key;
    SkipSpace();
    if (!String(key)) return false;
    SkipSpace();
    if (!Eat(':')) return false;
    SkipSpace();
    if (!read_value(static_cast<const SecureString&>(key))) return false;
    SkipSpace();
    if (Eat('}')) return true;
    if (!Eat(',')) return false;
  }
}

}  // namespace kestrune::shell
