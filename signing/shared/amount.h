// Unsigned integers of any width (big-endian bytes, as transactions carry
// them) as decimal texts, raw and in a chain's unit, and their product. GMP
// does the arithmetic; amounts are public, so plain memory is fine.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kestrune::signing {

// Returns the decimal text of the big-endian unsigned integer bytes ("0" for
// no bytes).
std::string DecimalOf(std::span<const std::uint8_t> bigEndian);

// Returns the big-endian unsigned integer as a decimal number of whole units
// of 10^decimals smallest units: "1.5" for 1500 with 3 decimals, "0.000001",
// "12" (no trailing zeros, no point for a whole number).
std::string UnitsOf(std::span<const std::uint8_t> bigEndian, unsigned decimals);

// Returns a + b as big-endian bytes with no leading zero byte.
std::vector<std::uint8_t> Add(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// Returns a × b as big-endian bytes with no leading zero byte.
std::vector<std::uint8_t> Multiply(std::span<const std::uint8_t> a,
                                   std::span<const std::uint8_t> b);

}  // namespace kestrune::signing
