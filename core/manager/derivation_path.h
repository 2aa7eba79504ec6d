// Derivation path texts: "network/chainid/index,index,...", read into the
// chain code and the indices of the child key walk (manager/child_offsets.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "derr/result.h"
#include "manager/big.h"

namespace kestrune::manager {

using ChainCode = std::array<std::uint8_t, 32>;

// The most indices a walk can reach: 255 child steps, and the 256th index,
// whose step fails (hardened, or beyond the maximum depth).
inline constexpr std::size_t kKeptIndices = 256;

// The three elements of a derivation path text.
struct DerivationPath {
  std::string network;  // "main" or "testnet3"; it selects nothing
  ChainCode chainCode;  // magnitude of the chain id, big-endian
  // In path order: the first kKeptIndices of them, since a walk reaches no
  // further; the rest are checked as literals but not kept.
  std::vector<std::uint32_t> indices;
};

// Returns the parts of "network/chainid/index,index,...", or
// ErrDerivationPath naming the first check that failed (element count,
// network, chain id, chain id size, then each index literal left to right).
// Time is linear in the text's length; memory does not grow with it.
Result<DerivationPath> parsePath(std::string_view path);

// Writes the magnitude of v into buf: big-endian, right-aligned, zero bytes
// in front. Returns ErrNew("party.fillBytes buffer too small") when the
// magnitude needs more bytes than buf holds (buf is then left unchanged).
Status fillBytes(const Scalar& v, std::span<std::uint8_t> buf);

// Returns the value of one index literal (decimal; 0b/0o/0x prefixes in
// either case; a leading 0 for octal; single "_" between digits or after a
// prefix), or nothing when it is malformed or above 2^32 - 1.
std::optional<std::uint32_t> parseIndexLiteral(std::string_view literal);

}  // namespace kestrune::manager
