// The chain tag tests that pick a record's curve and key format, shared by
// the core that recovers keys and the shell that counts a recovered-key file.
#pragma once

#include <string_view>

namespace kestrune {

// Stateless chain tag tests; compared byte for byte, case-sensitively.
struct ChainTags {
  // Returns true when chain begins with "solana".
  constexpr bool IsSolana(std::string_view chain) const { return chain.starts_with("solana"); }
  // Returns true when chain begins with "evm".
  constexpr bool IsEvm(std::string_view chain) const { return chain.starts_with("evm"); }
  // Returns true when chain begins with "tron".
  constexpr bool IsTron(std::string_view chain) const { return chain.starts_with("tron"); }
  // Returns true when chain is exactly "btc--1" (Bitcoin main network).
  constexpr bool IsBtcMainNet(std::string_view chain) const { return chain == "btc--1"; }
  // Returns true when chain is exactly "btc--3" (Bitcoin test network 3).
  constexpr bool IsBtcTestNet3(std::string_view chain) const { return chain == "btc--3"; }
};

}  // namespace kestrune
