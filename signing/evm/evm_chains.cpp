/*
 * Finds a chain's name and coin unit by id, and a chain id by wallet tag, by scanning two constant
 * tables. The results are views of string literals, so they stay valid for the whole program.
 */
#include "evm/evm_chains.h"

#include <array>
#include <utility>

namespace kestrune::signing {

namespace {

// The size is written out and must grow with the rows. If it exceeded them, the rest would be zero
// entries and id 0 would match one.
constexpr std::array<std::pair<std::uint64_t, EvmChainInfo>, 20> kChains = {{
    {1, {"Ethereum", "ETH"}},
    {10, {"OP Mainnet", "ETH"}},
    {56, {"BNB Smart Chain", "BNB"}},
    {97, {"BNB Smart Chain Testnet", "tBNB"}},
    {100, {"Gnosis", "xDAI"}},
    {137, {"Polygon", "POL"}},
    {250, {"Fantom", "FTM"}},
    {324, {"zkSync Era", "ETH"}},
    {1101, {"Polygon zkEVM", "ETH"}},
    {5000, {"Mantle", "MNT"}},
    {8453, {"Base", "ETH"}},
    {17000, {"Holesky", "ETH"}},
    {31337, {"Hardhat / Anvil (local)", "ETH"}},
    {42161, {"Arbitrum One", "ETH"}},
    {42220, {"Celo", "CELO"}},
    {43114, {"Avalanche C-Chain", "AVAX"}},
    {59144, {"Linea", "ETH"}},
    {80002, {"Polygon Amoy", "POL"}},
    {534352, {"Scroll", "ETH"}},
    {11155111, {"Sepolia", "ETH"}},
}};

// The chain tags that name one network. Only main networks: a tag for a
// test network would say so.
constexpr std::array<std::pair<std::string_view, std::uint64_t>, 8> kTagChains = {{
    {"evm-eth", 1},
    {"evm-ethereum", 1},
    {"evm-optimism", 10},
    {"evm-bsc", 56},
    {"evm-polygon", 137},
    {"evm-base", 8453},
    {"evm-arbitrum", 42161},
    {"evm-avalanche", 43114},
}};

}  // namespace

EvmChainInfo EvmChainOf(std::uint64_t chainId) {
  for (const auto& [id, info] : kChains) {
    if (id == chainId) return info;
  }
  return {"", "原生币"};
}

std::optional<std::uint64_t> EvmChainIdOfTag(std::string_view tag) {
  for (const auto& [name, id] : kTagChains) {
    // The whole tag must match, so plain "evm" finds nothing although each listed tag begins with
    // it.
    if (name == tag) return id;
  }
  return std::nullopt;
}

}  // namespace kestrune::signing
