/*
 * Sorts chain tags by case-sensitive prefix: "evm" and "evm:1" both pass IsEvm, "EVM" and empty
 * text do not.
 */
#include "manager/chainid.h"

namespace kestrune::manager {

bool chainId::IsSolana(std::string_view chain) const { return chain.starts_with("solana"); }
bool chainId::IsEvm(std::string_view chain) const { return chain.starts_with("evm"); }
bool chainId::IsTron(std::string_view chain) const { return chain.starts_with("tron"); }

}  // namespace kestrune::manager
