// The unsigned EVM transaction forms that wallets and tools hand over for
// signing (ethers' unsignedSerialized, viem's serializeTransaction, cast mktx
// --raw-unsigned): EIP-1559 (0x02 ‖ RLP), EIP-2930 (0x01 ‖ RLP) and legacy
// RLP carrying EIP-155's chain id. Every field is read from these bytes,
// the same bytes whose hash is signed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "evm/evm_address.h"
#include "shared/refusal.h"

namespace kestrune::signing {

enum class EvmTxKind { kLegacy, kAccessList, kDynamicFee };

struct EvmTransaction {
  EvmTxKind kind = EvmTxKind::kDynamicFee;
  std::uint64_t chainId = 0;
  std::uint64_t nonce = 0;
  // Big-endian integers, no leading zero byte (zero is empty).
  std::vector<std::uint8_t> gasLimit;
  std::vector<std::uint8_t> maxFeePerGas;  // gasPrice for kLegacy and kAccessList
  std::vector<std::uint8_t> value;
  std::optional<EvmAddress> to;  // none: a contract creation
  std::vector<std::uint8_t> data;
  std::size_t accessListEntries = 0;
  // The unsigned form as given: the signing digest is its Keccak-256.
  std::vector<std::uint8_t> unsignedBytes;
  // The encoded fields the signed form keeps, in order (legacy: the first
  // six; typed: all), copied byte for byte from unsignedBytes.
  std::vector<std::uint8_t> keptFields;
};

// Reads an unsigned transaction. Refuses bytes that are not one of the three
// forms, a non-canonical or malformed field, trailing bytes, a legacy
// transaction without a chain id, a chain id or nonce above 2^62, and
// forms this tool does not sign (blob and set-code transactions).
Outcome<EvmTransaction> ReadEvmTransaction(std::span<const std::uint8_t> bytes);

// The same from its "0x" hexadecimal text.
Outcome<EvmTransaction> ReadEvmTransactionHex(std::string_view text);

// Returns the 32-byte digest to sign: Keccak-256 of the unsigned form.
std::array<std::uint8_t, 32> EvmSigningDigest(const EvmTransaction& tx);

}  // namespace kestrune::signing
