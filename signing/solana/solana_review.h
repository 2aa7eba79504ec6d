// What the operator is shown before a Solana message is signed, decoded
// from the message bytes: the signers, the fee payer, the blockhash or the
// durable nonce, each transfer (System Program transfers, SPL Token
// Transfer and TransferChecked) with its amount, the priority fee the
// Compute Budget instructions set, and any other instruction as a program
// call with its program and data size and a warning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "solana/solana_message.h"

namespace kestrune::signing {

struct SolanaTransfer {
  std::string asset;      // "SOL", or "SPL 代币 MINT" / "SPL 代币（源代币账户 …）"
  std::string from;       // base58: the paying account (token account for SPL)
  std::string recipient;  // base58: the receiving account (token account for SPL)
  std::string amount;     // in units: SOL, or the token's when its decimals are given
  std::string raw;        // lamports, or the token's smallest unit
};

struct SolanaProgramCall {
  std::string program;  // base58
  std::size_t dataSize = 0;
};

struct SolanaReview {
  std::string version;               // "legacy" or "v0"
  std::vector<std::string> signers;  // base58, in signature order
  std::string feePayer;              // the first signer
  std::string blockhash;             // base58: recent blockhash, or the nonce's value
  std::string durableNonce;          // the nonce account when the first instruction advances one
  std::vector<SolanaTransfer> transfers;
  std::vector<SolanaProgramCall> calls;
  std::string baseFeeLamports;      // 5,000 lamports a signature
  std::string priorityFeeLamports;  // compute unit price × limit, rounded up; "0" without one
  std::vector<std::string> warnings;
};

// Returns the review of m.
SolanaReview ReviewSolanaMessage(const SolanaMessage& m);

// Returns the review as lines of text for a terminal (each ends with "\n").
std::string SolanaReviewText(const SolanaReview& review);

}  // namespace kestrune::signing
