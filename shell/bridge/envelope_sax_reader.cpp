#include "bridge/envelope_sax_reader.h"

#include <sodium.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "bridge/envelope_member.h"

namespace kestrune::shell {
namespace {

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

// Event handler that fills a RecoverResult from the top-level object and
// skips everything nested inside other members.
class EnvelopeReader {
 public:
  using json = nlohmann::json;

  EnvelopeReader(std::string_view text, const std::size_t* read) : text_(text), read_(read) {}

  bool null() { return Scalar("null"); }
  bool boolean(bool v) {
    if (depth_ == 1 && member_ == EnvelopeMember::kOk) {
      result_.ok = v;
      return true;
    }
    return Scalar("boolean");
  }
  bool number_integer(json::number_integer_t) { return Scalar("number"); }
  bool number_unsigned(json::number_unsigned_t) { return Scalar("number"); }
  bool number_float(json::number_float_t, const std::string&) { return Scalar("number"); }
  bool binary(json::binary_t&) { return Scalar("binary"); }
  bool string(std::string& v) {
    SecureString* target = depth_ == 1 ? EnvelopeTextField(result_, member_) : nullptr;
    if (target != nullptr) target->assign(v.data(), v.size());
    // The reader's own buffer may hold a key; wipe it either way.
    sodium_memzero(v.data(), v.size());
    return target != nullptr || Scalar("string");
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
    for (const char* key : kRequiredEnvelopeKeys) {
      if (seen_.count(key) == 0) return Fail("missing key `" + std::string(key) + "`");
    }
    done_ = true;
    return true;
  }
  bool key(std::string& k) {
    if (depth_ != 1) return true;
    if (!seen_.insert(k).second) return Fail("duplicate key `" + k + "`");
    member_ = EnvelopeMemberOf(k);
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
    if (depth_ > 1 || member_ == EnvelopeMember::kOther) return true;
    const char* expected = member_ == EnvelopeMember::kOk ? "a boolean" : "a string";
    return Fail(std::string("invalid type: ") + kind + ", expected " + expected + " for key `" +
                EnvelopeKeyOf(member_) + "`");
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
  const std::size_t* read_;
  int depth_ = 0;
  EnvelopeMember member_ = EnvelopeMember::kOther;
  std::set<std::string> seen_;
  RecoverResult result_;
  std::string error_;
  bool done_ = false;
};

}  // namespace

std::variant<RecoverResult, SecureString> ReadEnvelopeSax(std::string_view text) {
  std::size_t read = 0;
  EnvelopeReader reader(text, &read);
  CountingIterator first(text.data(), &read);
  CountingIterator last(text.data() + text.size(), &read);
  const bool ok =
      nlohmann::json::sax_parse(first, last, &reader, nlohmann::json::input_format_t::json, true);
  if (!ok || !reader.done()) {
    const std::string& e = reader.error();
    return SecureString(e.empty() ? std::string("invalid envelope") : e);
  }
  return std::move(reader.result());
}

}  // namespace kestrune::shell
