#include "tron/protobuf_reader.h"

namespace kestrune::signing {

bool ProtobufReader::ReadVarint(std::uint64_t& value) {
  value = 0;
  for (unsigned shift = 0; shift < 64; shift += 7) {
    if (pos_ >= in_.size()) return false;
    const std::uint8_t b = in_[pos_++];
    // The tenth byte may only carry the top bit of a 64-bit value.
    if (shift == 63 && b > 1) return false;
    value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) {
      // Shortest form only: a last byte of 0 after the first is padding.
      return !(b == 0 && shift > 0);
    }
  }
  return false;
}

bool ProtobufReader::Next(ProtobufField& field) {
  if (!ok_ || pos_ == in_.size()) return false;
  std::uint64_t key = 0;
  if (!ReadVarint(key)) return ok_ = false;
  const std::uint64_t number = key >> 3;
  const unsigned wireType = key & 7;
  if (number == 0 || number > 0x1FFFFFFF) return ok_ = false;
  field = ProtobufField{};
  field.number = static_cast<std::uint32_t>(number);
  if (wireType == 0) {
    if (!ReadVarint(field.varint)) return ok_ = false;
    return true;
  }
  if (wireType != 2) return ok_ = false;
  std::uint64_t length = 0;
  if (!ReadVarint(length) || length > in_.size() - pos_) return ok_ = false;
  field.lengthDelimited = true;
  field.bytes = in_.subspan(pos_, static_cast<std::size_t>(length));
  pos_ += static_cast<std::size_t>(length);
  return true;
}

}  // namespace kestrune::signing
