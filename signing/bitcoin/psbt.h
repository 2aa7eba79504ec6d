// PSBT version 0 (BIP 174): read strictly, written back. Every key-value
// pair is kept as read, in order, so that what is written back differs
// only where a signer changed an input. A key type this reader does not
// know, a key repeated in one map, a key or value of the wrong size, an
// unsigned transaction that carries scripts or witnesses, a map count that
// does not match its inputs and outputs, or trailing bytes are refused.
// Proprietary pairs (type 0xFC) are carried unchanged, never interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/btc_transaction.h"
#include "shared/refusal.h"

namespace kestrune::signing {

struct PsbtPair {
  BtcBytes key;  // the key type (one byte) then its key data
  BtcBytes value;
};

struct PsbtInput {
  std::vector<PsbtPair> pairs;  // as read, in order
  std::optional<BtcTransaction> nonWitnessUtxo;
  std::optional<BtcTxOut> witnessUtxo;
  std::optional<std::uint32_t> sighashType;
  std::optional<BtcBytes> finalScriptSig;
  std::optional<std::vector<BtcBytes>> finalScriptWitness;
  // Whether the input is finalized: it has a final scriptSig or witness.
  bool final() const { return finalScriptSig || finalScriptWitness; }
};

struct PsbtOutput {
  std::vector<PsbtPair> pairs;  // as read, in order
};

struct Psbt {
  std::vector<PsbtPair> global;  // as read, in order
  BtcTransaction unsignedTx;
  std::vector<PsbtInput> inputs;    // one per input of unsignedTx
  std::vector<PsbtOutput> outputs;  // one per output of unsignedTx
  std::size_t proprietaryPairs = 0;
};

// The key types the reader knows, by map.
inline constexpr std::uint8_t kPsbtGlobalUnsignedTx = 0x00;
inline constexpr std::uint8_t kPsbtInNonWitnessUtxo = 0x00;
inline constexpr std::uint8_t kPsbtInWitnessUtxo = 0x01;
inline constexpr std::uint8_t kPsbtInPartialSig = 0x02;
inline constexpr std::uint8_t kPsbtInSighashType = 0x03;
inline constexpr std::uint8_t kPsbtInFinalScriptSig = 0x07;
inline constexpr std::uint8_t kPsbtInFinalScriptWitness = 0x08;
inline constexpr std::uint8_t kPsbtProprietary = 0xFC;

// Returns the PSBT in bytes (which begin with the magic "psbt" 0xFF), or
// the reason it is refused.
Outcome<Psbt> ReadPsbt(std::span<const std::uint8_t> bytes);

// Returns the PSBT in a base64 text (standard alphabet, padded).
Outcome<Psbt> ReadPsbtBase64(std::string_view text);

// Returns psbt serialized: the magic, the global map, each input's and each
// output's map, their pairs in the order held.
BtcBytes WritePsbt(const Psbt& psbt);

// Returns the base64 text (standard alphabet, padded) of bytes.
std::string PsbtBase64(std::span<const std::uint8_t> bytes);

}  // namespace kestrune::signing
