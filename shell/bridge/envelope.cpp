#include "bridge/envelope.h"

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::shell {
namespace {

// The JSON reader copies every string it reads into buffers of its own that
// it releases unwiped, and the data member carries every recovered key. So
// the reader is given a copy whose string values are masked (same length,
// lines, escapes and control characters, so the same faults at the same
// places), and the values it takes are decoded from the original text here.
struct MaskedText {
  SecureString text;
  std::vector<std::pair<std::size_t, std::size_t>> values;  // each string value's body, in order
};

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

MaskedText MaskStringValues(std::string_view text) {
  MaskedText m{SecureString(text), {}};
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (text[i++] != '"') continue;
    const std::size_t begin = i;
    while (i < n && text[i] != '"') i += text[i] == '\\' && i + 1 < n ? 2 : 1;
    const std::size_t end = std::min(i, n);
    if (i < n) ++i;
    std::size_t after = i;
    while (after < n && IsJsonSpace(text[after])) ++after;
    if (after < n && text[after] == ':') continue;  // a key: the reader needs it
    m.values.emplace_back(begin, end);
    for (std::size_t k = begin; k < end; ++k) {
      if (text[k] == '\\') {
        k += k + 1 < end && text[k + 1] == 'u' ? 5 : 1;  // escapes stay as they are
      } else if (static_cast<unsigned char>(text[k]) >= 0x20) {
        m.text[k] = 'a';
      }
    }
  }
  return m;
}

void AppendUtf8(char32_t cp, SecureString& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Returns the value of the four hexadecimal digits at body[at], or -1 when
// there are not four there.
long Hex4(std::string_view body, std::size_t at) {
  if (at + 4 > body.size()) return -1;
  long value = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const char c = body[k];
    const int digit = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

// Decodes the body of a JSON string into `out`. For a string the reader
// accepted every escape is well-formed and surrogates come in pairs; for any
// other text it stops or goes on without throwing (the parse fails anyway).
void DecodeJsonString(std::string_view body, SecureString& out) {
  out.clear();
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] != '\\') {
      out.push_back(body[i]);
      continue;
    }
    if (++i == body.size()) return;
    const char e = body[i];
    switch (e) {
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
        const long high = Hex4(body, i + 1);
        if (high < 0) return;
        i += 4;
        char32_t cp = static_cast<char32_t>(high);
        const long low = i + 2 < body.size() && body[i + 1] == '\\' && body[i + 2] == 'u'
                             ? Hex4(body, i + 3)
                             : -1;
        if (high >= 0xD800 && high < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
          cp = 0x10000 + ((cp - 0xD800) << 10) + static_cast<char32_t>(low - 0xDC00);
          i += 6;
        }
        AppendUtf8(cp, out);
        break;
      }
      default:
        out.push_back(e);
        break;  // " \ /
    }
  }
}

// A byte iterator that counts how far the JSON reader has read, so that
// faults found in the event handler can name a line and column.
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* p, std::size_t* count) : p_(p), count_(count) {}
  reference operator*() const { return *p_; }
  CountingIterator& operator++() {
    ++p_;
    ++*count_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++*this;
    return old;
  }
  bool operator==(const CountingIterator& o) const { return p_ == o.p_; }

 private:
  const char* p_;
  std::size_t* count_;
};

enum class Member { kOk, kData, kMsg, kLogMsg, kOther };

Member MemberOf(const std::string& key) {
  if (key == "ok") return Member::kOk;
  if (key == "data") return Member::kData;
  if (key == "msg") return Member::kMsg;
  if (key == "log_msg") return Member::kLogMsg;
  return Member::kOther;
}

// Event handler that fills a RecoverResult from the top-level object and
// skips everything nested inside other members.
class EnvelopeReader {
 public:
  using json = nlohmann::json;

  // text: what the reader reads (masked); original: the text the values are
  // decoded from; values: the string values' bodies in original, in order.
  EnvelopeReader(std::string_view text, std::string_view original,
                 const std::vector<std::pair<std::size_t, std::size_t>>* values,
                 const std::size_t* read)
      : text_(text), original_(original), values_(values), read_(read) {}

  bool null() { return Scalar("null"); }
  bool boolean(bool v) {
    if (depth_ == 1 && member_ == Member::kOk) {
      result_.ok = v;
      return Took();
    }
    return Scalar("boolean");
  }
  bool number_integer(json::number_integer_t) { return Scalar("number"); }
  bool number_unsigned(json::number_unsigned_t) { return Scalar("number"); }
  bool number_float(json::number_float_t, const std::string&) { return Scalar("number"); }
  bool binary(json::binary_t&) { return Scalar("binary"); }
  bool string(std::string& v) {
    SecureString* target = nullptr;
    if (depth_ == 1) {
      if (member_ == Member::kData) target = &result_.data;
      if (member_ == Member::kMsg) target = &result_.msg;
      if (member_ == Member::kLogMsg) target = &result_.log_msg;
    }
    const std::size_t index = next_value_++;
    if (target != nullptr && index < values_->size()) {
      const auto [begin, end] = (*values_)[index];
      DecodeJsonString(original_.substr(begin, end - begin), *target);
    }
    sodium_memzero(v.data(), v.size());
    return target != nullptr ? Took() : Scalar("string");
  }
  bool start_object(std::size_t) {
    if (depth_ == 0) {
      depth_ = 1;
      return true;
    }
    if (!Scalar("object")) return false;
    ++depth_;
    return true;
  }
  bool start_array(std::size_t) {
    if (!Scalar("array")) return false;
    ++depth_;
    return true;
  }
  bool end_array() {
    --depth_;
    return true;
  }
  bool end_object() {
    if (--depth_ > 0) return true;
    for (const char* key : {"ok", "data", "msg"}) {
      if (seen_.count(key) == 0) return Fail("missing key `" + std::string(key) + "`");
    }
    done_ = true;
    return true;
  }
  bool key(std::string& k) {
    if (depth_ != 1) return true;
    if (!seen_.insert(k).second) return Fail("duplicate key `" + k + "`");
    member_ = MemberOf(k);
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // Drop the library's "[json.exception.parse_error.N] " tag; keep its wording.
    std::string what = ex.what();
    const auto tag_end = what.find("] ");
    if (what.rfind("[json.exception.", 0) == 0 && tag_end != std::string::npos) {
      what.erase(0, tag_end + 2);
    }
    error_ = what;
    return false;
  }

  bool done() const { return done_; }
  RecoverResult& result() { return result_; }
  const std::string& error() const { return error_; }

 private:
  // A value that is not taken by one of the four members: fine inside a
  // skipped member, a type fault for a known member or at the top level.
  bool Scalar(const char* kind) {
    if (depth_ == 0) return Fail(std::string("invalid type: ") + kind + ", expected an object");
    if (depth_ > 1 || member_ == Member::kOther) return true;
    const char* expected = member_ == Member::kOk ? "a boolean" : "a string";
    return Fail(std::string("invalid type: ") + kind + ", expected " + expected + " for key `" +
                KeyName() + "`");
  }
  bool Took() { return true; }
  const char* KeyName() const {
    switch (member_) {
      case Member::kOk:
        return "ok";
      case Member::kData:
        return "data";
      case Member::kMsg:
        return "msg";
      case Member::kLogMsg:
        return "log_msg";
      default:
        return "";
    }
  }
  bool Fail(const std::string& what) {
    const std::size_t end = std::min(*read_, text_.size());
    std::size_t line = 1, line_start = 0;
    for (std::size_t i = 0; i < end; ++i) {
      if (text_[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    error_ =
        what + " at line " + std::to_string(line) + ", column " + std::to_string(end - line_start);
    return false;
  }

  std::string_view text_;
  std::string_view original_;
  const std::vector<std::pair<std::size_t, std::size_t>>* values_;
  std::size_t next_value_ = 0;
  const std::size_t* read_;
  int depth_ = 0;
  Member member_ = Member::kOther;
  std::set<std::string> seen_;
  RecoverResult result_;
  std::string error_;
  bool done_ = false;
};

}  // namespace

std::variant<RecoverResult, SecureString> ParseEnvelope(std::string_view text) {
  // The JSON library skips a leading byte order mark, which is not JSON white
  // space; refuse it here.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    return SecureString("unexpected byte order mark at line 1, column 1");
  }
  const MaskedText masked = MaskStringValues(text);
  std::size_t read = 0;
  EnvelopeReader reader(masked.text, text, &masked.values, &read);
  CountingIterator first(masked.text.data(), &read);
  CountingIterator last(masked.text.data() + masked.text.size(), &read);
  const bool ok =
      nlohmann::json::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json, true);
  if (!ok || !reader.done()) {
    const std::string& e = reader.error();
    return SecureString(e.empty() ? std::string("invalid envelope") : e);
  }
  return std::move(reader.result());
}

}  // namespace kestrune::shell
