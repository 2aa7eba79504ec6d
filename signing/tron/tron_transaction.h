// Tron's Transaction.raw read from its protobuf bytes (TronWeb's
// raw_data_hex): the reference block, expiration, timestamp, fee limit,
// memo and the one contract, a TransferContract or a
// TriggerSmartContract. Every field shown or signed comes from these bytes;
// the digest signed is SHA-256 of them, which is also the txID.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/refusal.h"

namespace kestrune::signing {

// 0x41 followed by the 20 bytes of the Ethereum-style address.
using TronAddress = std::array<std::uint8_t, 21>;

enum class TronContractType { kTransfer = 1, kTriggerSmartContract = 31 };

struct TronTransaction {
  std::vector<std::uint8_t> raw;        // the bytes read, as signed
  std::array<std::uint8_t, 32> txId{};  // SHA-256 of raw

  std::vector<std::uint8_t> refBlockBytes;
  std::uint64_t refBlockNum = 0;
  std::vector<std::uint8_t> refBlockHash;
  std::uint64_t expiration = 0;    // milliseconds since 1970
  std::uint64_t timestamp = 0;     // milliseconds since 1970
  std::uint64_t feeLimit = 0;      // sun
  std::vector<std::uint8_t> memo;  // the data field

  TronContractType type = TronContractType::kTransfer;
  std::uint64_t permissionId = 0;
  TronAddress owner{};
  // TransferContract: the recipient and amount in sun. TriggerSmartContract:
  // the contract, the sun sent with the call and the call data.
  TronAddress to{};
  std::uint64_t amount = 0;
  std::vector<std::uint8_t> callData;
};

// The type_url that wraps each contract type in google.protobuf.Any.
std::string TronTypeUrl(TronContractType type);

// Reads Transaction.raw from its bytes. Refuses malformed protobuf, a field
// this reader does not know (it could change what the transaction does
// unseen), a field given twice, other than exactly one contract, a
// contract type other than TransferContract and TriggerSmartContract, an Any
// whose type_url does not name the contract's type, addresses that are not
// 21 bytes starting 0x41, a TRC-10 token sent with a call, and negative
// amounts or times.
Outcome<TronTransaction> ReadTronTransaction(std::span<const std::uint8_t> raw);

}  // namespace kestrune::signing
