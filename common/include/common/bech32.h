// Bech32 (BIP173, checksum constant 1) and segwit addresses (Bech32 for
// version 0, Bech32m of BIP350 for versions 1 and up).
// Written by hand: no Debian package offers them and they are short.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Returns hrp, "1", the 5-bit values as Bech32 characters and the 6-character
// checksum. hrp must be lower-case printable ASCII (33..126); every value
// must be below 32.
std::string Bech32Encode(std::string_view hrp, std::span<const std::uint8_t> values);

// Returns bytes regrouped from 8-bit to 5-bit groups, most significant bits
// first; zero bits fill the last group.
std::vector<std::uint8_t> ConvertBits8To5(std::span<const std::uint8_t> bytes);

// Returns the segwit address of a witness program: hrp (lower case), the
// witness version (0..16) as the first value, then the program's 5-bit groups.
// The caller checks the program's length for its version.
std::string SegwitAddress(std::string_view hrp, std::uint8_t version,
                          std::span<const std::uint8_t> program);

}  // namespace kestrune
