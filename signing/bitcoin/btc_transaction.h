// Bitcoin transactions in their network serialization: read (with or
// without the segwit marker and witnesses), written back, and their ids.
// Amounts and scripts are public, so plain memory is fine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune::signing {

using BtcBytes = std::vector<std::uint8_t>;
using BtcHash = std::array<std::uint8_t, 32>;  // in the serialization's byte order

struct BtcTxIn {
  BtcHash prevTxid{};  // as serialized (the reverse of the hex a txid is shown in)
  std::uint32_t prevIndex = 0;
  BtcBytes scriptSig;
  std::uint32_t sequence = 0;
  std::vector<BtcBytes> witness;  // empty when the input has none
};

struct BtcTxOut {
  std::uint64_t value = 0;  // satoshis
  BtcBytes script;
  bool operator==(const BtcTxOut&) const = default;
};

struct BtcTransaction {
  std::uint32_t version = 0;
  std::vector<BtcTxIn> inputs;
  std::vector<BtcTxOut> outputs;
  std::uint32_t lockTime = 0;
};

// Reads bytes front to back: little-endian integers, CompactSize lengths,
// length-prefixed byte strings. Every read returns nothing past the end.
class BtcReader {
 public:
  explicit BtcReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}
  std::optional<std::uint64_t> Uint(std::size_t bytes);
  // A CompactSize in its shortest form (a longer one is refused, as the
  // network does).
  std::optional<std::uint64_t> CompactSize();
  std::optional<std::span<const std::uint8_t>> Take(std::size_t n);
  std::optional<BtcBytes> LengthPrefixed();
  bool empty() const { return rest_.empty(); }
  std::size_t size() const { return rest_.size(); }

 private:
  std::span<const std::uint8_t> rest_;
};

// Appends n as a CompactSize.
void AppendCompactSize(BtcBytes& out, std::uint64_t n);
// Appends the little-endian bytes of v, width bytes wide.
void AppendUint(BtcBytes& out, std::uint64_t v, std::size_t width);
// Appends a CompactSize length then bytes.
void AppendLengthPrefixed(BtcBytes& out, std::span<const std::uint8_t> bytes);

// Returns the transaction in bytes, which it must fill exactly, or nothing.
// The segwit form (marker 0, flag 1, witnesses after the outputs) is taken;
// a transaction without inputs or outputs is refused.
std::optional<BtcTransaction> ReadBtcTransaction(std::span<const std::uint8_t> bytes);

// Returns tx serialized: with witnesses (segwit form) when withWitness and
// any input has one, else the legacy form.
BtcBytes WriteBtcTransaction(const BtcTransaction& tx, bool withWitness);

// Returns SHA-256(SHA-256(data)).
BtcHash DoubleSha256(std::span<const std::uint8_t> data);

// Returns the transaction id (double SHA-256 of the form without
// witnesses), in serialization order.
BtcHash BtcTxid(const BtcTransaction& tx);

// Returns the id as the hex text wallets and explorers show (reversed).
std::string BtcTxidText(const BtcHash& txid);

}  // namespace kestrune::signing
