// Writing a JSON object member by member, straight into the caller's text.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/json_string.h"

namespace kestrune {

// Writes one JSON object into `out`, compact (no white space), its members in
// the order they are written; keys and string values are escaped as JSON
// requires (JsonEscapes::kRequired). Text: any sink that AppendJsonString
// takes. Write into a SecureString when a value is a secret: the writer keeps
// no copy of anything, so no part of a value lands in another buffer.
//
//   JsonObjectWriter object(out);  // appends {
//   object.Bool("ok", true).String("msg", msg);
//   object.Close();                // appends }
template <class Text>
class JsonObjectWriter {
 public:
  // Opens the object at the end of `out`, which must outlive the writer.
  explicit JsonObjectWriter(Text& out) : out_(out) { out_.push_back('{'); }

  JsonObjectWriter& String(std::string_view key, std::string_view value) {
    Key(key);
    AppendJsonString(out_, value, JsonEscapes::kRequired);
    return *this;
  }
  JsonObjectWriter& Bool(std::string_view key, bool value) {
    return Json(key, value ? "true" : "false");
  }
  JsonObjectWriter& Number(std::string_view key, std::uint64_t value) {
    char digits[20];  // 2^64 - 1 has 20 digits
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return Json(key, std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  JsonObjectWriter& Null(std::string_view key) { return Json(key, "null"); }
  // A member whose value is JSON text written already (a nested value, or
  // null), copied as it is.
  JsonObjectWriter& Json(std::string_view key, std::string_view json) {
    Key(key);
    out_.append(json);
    return *this;
  }
  // Opens an object as the value of `key` and returns its writer. Close it
  // before writing the next member of this one.
  JsonObjectWriter Object(std::string_view key) {
    Key(key);
    return JsonObjectWriter(out_);
  }
  // Ends the object; write nothing more with this writer.
  void Close() { out_.push_back('}'); }

 private:
  void Key(std::string_view key) {
    if (has_members_) out_.push_back(',');
    has_members_ = true;
    AppendJsonString(out_, key, JsonEscapes::kRequired);
    out_.push_back(':');
  }

  Text& out_;
  bool has_members_ = false;
};

}  // namespace kestrune
