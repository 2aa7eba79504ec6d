// Hexadecimal text of bytes, both ways. The output container is a template
// argument so that secrets (private keys, share values) can go into a wiping
// SecureString or SecureBytes and never into a plain buffer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The 16 lower-case hexadecimal digits, by value.
inline constexpr char kHexDigits[] = "0123456789abcdef";

// Returns bytes as lower-case hexadecimal digits, two per byte, high nibble
// first, no prefix. Text: any std::basic_string of char (std::string,
// SecureString).
template <class Text = std::string>
Text HexEncode(std::span<const std::uint8_t> bytes) {
  Text out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out.push_back(kHexDigits[b >> 4]);
    out.push_back(kHexDigits[b & 15]);
  }
  return out;
}

// Returns the value (0-15) of one hexadecimal digit of either case, or -1.
constexpr int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Returns the bytes of hex (pairs of hexadecimal digits of either case, high
// nibble first, no prefix), or nothing when hex has an odd length or holds
// another character. Bytes: a container of std::uint8_t or char with
// push_back (std::vector<std::uint8_t>, SecureBytes, std::string).
template <class Bytes = std::vector<std::uint8_t>>
std::optional<Bytes> HexDecode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  Bytes out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigitValue(hex[i]), low = HexDigitValue(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out.push_back(static_cast<typename Bytes::value_type>(high << 4 | low));
  }
  return out;
}

}  // namespace kestrune
