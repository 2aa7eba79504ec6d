/*
 * Reads JSON from one position that only moves forward. Skip picks a reader from the next byte and
 * calls itself for the contents of objects and arrays, while String serves both skipped text and
 * values the caller keeps. Nothing steps back after a fault, so a caller that gets false has to
 * drop the scan.
 */
#include "bridge/json_scan.h"

namespace kestrune::shell {

bool JsonScanner::Eat(char c) {
  // Peek gives '\0' both at the end and for a NUL byte in the text, so the length test is what
  // stops Eat('\0') at the end.
  if (Peek() != c || pos_ >= text_.size()) return false;
  ++pos_;
  return true;
}
void JsonScanner::SkipSpace() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                 text_[pos_] == '\r')) {
    ++pos_;
  }
}

// Skips one value at nesting level `depth`.
bool JsonScanner::Skip(int depth) {
  // The limit bounds the recursion, and so the stack: a value at level 256 is read, one at 257 is
  // refused.
  if (depth > kMaxDepth) return false;
  switch (Peek()) {
    case '"': {
      SecureString ignored;
      return String(ignored);
    }
    case '{':
    case '[': {
      const char close = Peek() == '{' ? '}' : ']';
      ++pos_;
      SkipSpace();
      // An empty container closes here; after a comma the loop wants another value, so `[1,]`
      // fails in Number at the bracket.
      if (Eat(close)) return true;
      for (;;) {
        SkipSpace();
        if (close == '}') {
          SecureString ignored;
          if (!String(ignored)) return false;
          SkipSpace();
          if (!Eat(':')) return false;
          SkipSpace();
        }
        if (!Skip(depth + 1)) return false;
        SkipSpace();
        if (Eat(close)) return true;
        if (!Eat(',')) return false;
      }
    }
    case 't':
      return Word("true");
    case 'f':
      return Word("false");
    case 'n':
      return Word("null");
    default:
      return Number();
  }
}

bool JsonScanner::Word(std::string_view word) {
  // Near the end substr is shorter than the word and compares unequal. What follows the word is
  // left to the caller: `truex` fails at its next delimiter.
  if (text_.substr(pos_, word.size()) != word) return false;
  pos_ += word.size();
  return true;
}

bool JsonScanner::Digits() {
  const std::size_t start = pos_;
  while (Peek() >= '0' && Peek() <= '9') ++pos_;
  return pos_ > start;
}

// -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool JsonScanner::Number() {
  Eat('-');
  // A leading zero stands alone: `0` and `-0.5` pass, `012` does not.
  if (Eat('0')) {
    if (Peek() >= '0' && Peek() <= '9') return false;
  } else if (!Digits()) {
    return false;
  }
  if (Eat('.') && !Digits()) return false;
  if (Peek() == 'e' || Peek() == 'E') {
    ++pos_;
    if (!Eat('+')) Eat('-');
    if (!Digits()) return false;
  }
  return true;
}

// Four hexadecimal digits of a \u escape.
bool JsonScanner::Hex4(unsigned& out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = Peek();
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    out = out << 4 | d;
    ++pos_;
  }
  return true;
}

// String has already joined surrogate pairs, so no surrogate arrives here. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void JsonScanner::AppendUtf8(unsigned cp, SecureString& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | cp >> 18));
    out.push_back(static_cast<char>(0x80 | (cp >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// A string token, decoded into `out` (which grows in wiping memory).
bool JsonScanner::String(SecureString& out) {
  if (!Eat('"')) return false;
  for (;;) {
    if (pos_ >= text_.size()) return false;
    const char c = text_[pos_++];
    if (c == '"') return true;
    // Without the cast, bytes from 0x80 up would be negative where char is signed and be refused
    // as control characters.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // After a final backslash Peek gives '\0', which no case takes, so the text is refused.
    const char e = Peek();
    ++pos_;
    switch (e) {
      case '"':
      case '\\':
      case '/':
        out.push_back(e);
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        unsigned cp;
        if (!Hex4(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          unsigned low;
          if (!Eat('\\') || !Eat('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
            return false;
          }
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(cp, out);
        break;
      }
      default:
        return false;
    }
  }
}

}  // namespace kestrune::shell
