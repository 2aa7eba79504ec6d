// What the operator is shown before an EVM transaction is signed, decoded
// from the very bytes whose hash is signed: the chain, the sender, each
// recipient with its amount, the fee ceiling and the nonce. Native transfers
// and ERC-20 transfer(address,uint256) are recognised; anything else is a
// contract call, shown with its contract and data size and a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "evm/evm_address.h"
#include "evm/evm_transaction.h"

namespace kestrune::signing {

// One value-moving recipient.
struct EvmTransfer {
  std::string asset;      // the native unit ("ETH"), or "ERC-20 0x…" (the token contract)
  std::string recipient;  // EIP-55 text
  std::string amount;  // in the native unit; empty for a token (its decimals are not known offline)
  std::string raw;     // the integer as carried: wei, or the token's smallest unit
};

struct EvmReview {
  std::string form;  // "EIP-1559", "EIP-2930", "旧式（EIP-155）"
  std::uint64_t chainId = 0;
  std::string chainName;  // empty when unknown
  std::string unit;
  std::string sender;
  std::uint64_t nonce = 0;
  std::vector<EvmTransfer> transfers;
  // A call that is not a recognised transfer: its contract ("" for a
  // contract creation) and data size.
  bool contractCall = false;
  std::string contract;
  std::size_t dataSize = 0;
  std::string feeRaw;  // gas limit × max fee (or gas price), in wei
  std::string fee;     // the same in the native unit
  std::string gasLimit;
  std::string maxFeePerGas;  // wei
  std::vector<std::string> warnings;
};

// Returns the review of tx sent by sender.
EvmReview ReviewEvmTransaction(const EvmTransaction& tx, const EvmAddress& sender);

// Returns the review as lines of text for a terminal (each ends with "\n").
std::string EvmReviewText(const EvmReview& review);

}  // namespace kestrune::signing
