// What the operator is shown before a PSBT is signed, decoded from its
// unsigned transaction and the outputs its inputs spend: the network, each
// input's address and amount (the wallet's own marked), each output's
// address and amount in BTC and satoshis (change, to the wallet's own
// addresses, marked), and the fee, inputs − outputs. The inputs' previous
// outputs are checked first, so that the amounts shown are the ones signed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/btc_address.h"
#include "bitcoin/psbt.h"
#include "shared/refusal.h"

namespace kestrune::signing {

struct BtcReviewInput {
  std::string outpoint;  // "txid:index"
  std::string address;   // or a description of a script without one
  std::string amount;    // BTC
  std::uint64_t sats = 0;
  bool ours = false;         // the wallet's own P2WPKH address: this input is signed
  bool witnessOnly = false;  // the amount comes from witness_utxo alone
  bool final = false;        // finalized already, left as it is
};

struct BtcReviewOutput {
  std::string address;  // or a description of a script without one
  std::string amount;   // BTC
  std::uint64_t sats = 0;
  bool change = false;  // to one of the wallet's own addresses
};

struct BtcReview {
  BtcNetwork network = BtcNetwork::kMain;
  std::string txid;  // of the unsigned transaction: what the signed one keeps
  std::uint32_t lockTime = 0;
  std::vector<BtcReviewInput> inputs;
  std::vector<BtcReviewOutput> outputs;
  std::string fee;  // BTC
  std::uint64_t feeSats = 0;
  std::vector<std::string> warnings;
};

// Whether an address is one of the wallet's own.
using BtcOwnAddress = std::function<bool(std::string_view address)>;

// Returns the spent output of input i: witness_utxo, or the output at the
// input's index of non_witness_utxo; nothing when the input has neither.
std::optional<BtcTxOut> PsbtSpentOutput(const Psbt& psbt, std::size_t i);

// Returns the review of psbt on network. Refuses an input whose
// non_witness_utxo does not hash to its previous txid, lacks the output
// index or holds another output than its witness_utxo; a sighash type
// other than ALL; an input whose amount is unknown (neither UTXO given);
// an amount above 21 million BTC; outputs worth more than the inputs.
Outcome<BtcReview> ReviewPsbt(const Psbt& psbt, BtcNetwork network, const BtcOwnAddress& ours);

// Returns the satoshis in BTC: "0.0005", "1.5", "21".
std::string BtcOfSats(std::uint64_t sats);

// Returns the review as lines of text for a terminal (each ends with "\n").
std::string BtcReviewText(const BtcReview& review);

}  // namespace kestrune::signing
