// Solana's serialized transaction message, legacy or v0, as web3.js's
// serializeMessage() and message.serialize() give it: the header, the
// account keys, the recent blockhash (or durable nonce value) and the
// compiled instructions. Every field is read from the bytes that are signed.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "shared/refusal.h"

namespace kestrune::signing {

using SolanaKey = std::array<std::uint8_t, 32>;

struct SolanaInstruction {
  std::uint8_t program = 0;            // index into the account keys
  std::vector<std::uint8_t> accounts;  // indices into the account keys
  std::vector<std::uint8_t> data;
};

struct SolanaMessage {
  bool versioned = false;  // v0 (the only version read)
  std::uint8_t requiredSignatures = 0;
  std::uint8_t readonlySigned = 0;
  std::uint8_t readonlyUnsigned = 0;
  std::vector<SolanaKey> accounts;  // the first requiredSignatures sign
  SolanaKey blockhash{};
  std::vector<SolanaInstruction> instructions;
  std::vector<std::uint8_t> bytes;  // the message as given: what is signed
};

// Reads a message. Refuses a malformed one (lengths past the end, trailing
// bytes, a non-canonical compact length, an index outside the account keys,
// a header that does not fit them), a version other than v0, and a v0
// message that uses address lookup tables: the accounts they name cannot be
// shown offline.
Outcome<SolanaMessage> ReadSolanaMessage(std::span<const std::uint8_t> bytes);

// The same from its base64 text (standard alphabet, with padding).
Outcome<SolanaMessage> ReadSolanaMessageBase64(std::string_view text);

}  // namespace kestrune::signing
