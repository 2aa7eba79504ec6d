// A strict reader of protobuf wire format, for the Tron transaction: only
// the varint and length-delimited wire types, varints of at most 64 bits in
// their shortest form, and nothing past the end. Strict so that one byte
// text stands for one transaction and the review cannot differ from what a
// node would read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrune::signing {

struct ProtobufField {
  std::uint32_t number = 0;
  bool lengthDelimited = false;         // wire type 2; otherwise a varint (0)
  std::uint64_t varint = 0;             // a varint's value
  std::span<const std::uint8_t> bytes;  // a length-delimited field's payload
};

class ProtobufReader {
 public:
  explicit ProtobufReader(std::span<const std::uint8_t> message) : in_(message) {}
  // Reads the next field into field. Returns false at the end of the
  // message (ok() true) or on malformed input (ok() false).
  bool Next(ProtobufField& field);
  // Whether nothing malformed was met.
  bool ok() const { return ok_; }

 private:
  bool ReadVarint(std::uint64_t& value);
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace kestrune::signing
