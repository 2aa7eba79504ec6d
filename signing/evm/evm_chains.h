// Names and native units of the EVM chains an operator is likely to move
// funds on, by EIP-155 chain id. An id not listed is shown by number alone,
// with the unit's 18 decimals, which every one of these chains uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrune::signing {

struct EvmChainInfo {
  std::string_view name;  // empty when the id is not known
  std::string_view unit;  // the native coin's symbol, or "原生币" when unknown
};

// The native coin's decimals on every EVM chain.
inline constexpr unsigned kEvmNativeDecimals = 18;

// Returns the name and unit of the chain with this id.
EvmChainInfo EvmChainOf(std::uint64_t chainId);

// Returns the chain id that a wallet data file's EVM chain tag names
// ("evm-bsc": 56), or none for a tag that names no one network: the generic
// "evm", whose addresses serve on every EVM chain, and tags not listed.
std::optional<std::uint64_t> EvmChainIdOfTag(std::string_view tag);

}  // namespace kestrune::signing
