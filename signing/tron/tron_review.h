// What the operator is shown before a Tron transaction is signed, decoded
// from raw_data_hex, the bytes whose SHA-256 is signed: the sender, each
// recipient with its amount (TRX and sun, or a TRC-20 token's raw amount),
// the fee limit, the expiration and the reference block. TransferContract
// and TRC-20 transfer(address,uint256) are recognised; any other call is a
// contract call, shown with its contract and data size and a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tron/tron_transaction.h"

namespace kestrune::signing {

inline constexpr unsigned kTronDecimals = 6;  // 1 TRX = 10^6 sun

// One value-moving recipient.
struct TronTransfer {
  std::string asset;      // "TRX", or "TRC-20 T…" (the token contract)
  std::string recipient;  // Base58Check
  std::string amount;     // in TRX; empty for a token (its decimals are not known offline)
  std::string raw;        // sun, or the token's smallest unit
};

struct TronReview {
  std::string sender;  // Base58Check
  std::string txId;    // hex
  std::vector<TronTransfer> transfers;
  // A call that is not a recognised transfer: its contract and data size.
  bool contractCall = false;
  std::string contract;
  std::size_t dataSize = 0;
  std::string feeLimit;          // in TRX
  std::string feeLimitSun;       // the raw integer
  std::uint64_t expiration = 0;  // milliseconds since 1970
  std::uint64_t timestamp = 0;
  std::string refBlock;  // ref_block_bytes and ref_block_hash, hex
  std::vector<std::string> warnings;
};

// Returns the review of tx.
TronReview ReviewTronTransaction(const TronTransaction& tx);

// Returns the review as lines of text for a terminal (each ends with "\n").
std::string TronReviewText(const TronReview& review);

}  // namespace kestrune::signing
