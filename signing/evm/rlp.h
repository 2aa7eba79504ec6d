// Recursive Length Prefix, Ethereum's serialization: a strict reader (only
// the one canonical encoding of each value is taken, so the bytes shown and
// the bytes signed cannot be read two ways) and the few writers the signed
// forms need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/refusal.h"

namespace kestrune::signing {

using ByteView = std::span<const std::uint8_t>;

// One item: a byte string or a list, as a view into the text read.
struct RlpItem {
  bool isList = false;
  ByteView payload;  // the string's bytes, or the list's encoded items
  ByteView encoded;  // the whole item, prefix included
};

// Reads the one item that starts at in[pos], advancing pos past it. Refuses
// a length beyond the end of in and any non-canonical form: a single byte
// below 0x80 given a prefix, a long form for a length below 56, a length
// with leading zero bytes.
Outcome<RlpItem> ReadRlpItem(ByteView in, std::size_t& pos);

// Reads the items of a list's payload, refusing any that is malformed.
Outcome<std::vector<RlpItem>> ReadRlpList(const RlpItem& list);

// Reads in as exactly one item, nothing after it.
Outcome<RlpItem> ReadRlpWhole(ByteView in);

// Appends the encoding of a byte string.
void AppendRlpString(std::vector<std::uint8_t>& out, ByteView bytes);

// Appends the list prefix for a payload of payloadSize bytes (the caller
// appends the payload).
void AppendRlpListPrefix(std::vector<std::uint8_t>& out, std::size_t payloadSize);

// Returns an unsigned integer's bytes as RLP takes it: big-endian, leading
// zero bytes dropped (zero is the empty string).
ByteView RlpScalar(ByteView bigEndian);

}  // namespace kestrune::signing
