// The chain tag tests that pick a record's curve and key format.
#pragma once

#include <string_view>

namespace kestrune::manager {

// Stateless chain tag tests; compared byte for byte, case-sensitively.
struct chainId {
  // Returns true when chain begins with "solana".
  bool IsSolana(std::string_view chain) const;
  // Returns true when chain begins with "evm".
  bool IsEvm(std::string_view chain) const;
  // Returns true when chain begins with "tron".
  bool IsTron(std::string_view chain) const;
};

// The one shared chain tag object.
inline constexpr chainId ChainID{};

}  // namespace kestrune::manager
