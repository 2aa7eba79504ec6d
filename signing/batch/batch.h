// A batch of unsigned transactions in JSON Lines, one per line, each with
// the chain tag of the wallet data file: read and reviewed whole first, then
// signed whole. The output is the same lines in the same order, each member
// kept, with the signed form added. Any refusal refuses the whole batch and
// names its line. The review is all a caller needs to show (a terminal, or
// a page that never sees a key); the keys stay with the signing call.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bitcoin/btc_review.h"
#include "bitcoin/btc_signer.h"
#include "bitcoin/psbt.h"
#include "evm/evm_review.h"
#include "evm/evm_signer.h"
#include "evm/evm_transaction.h"
#include "keys/recovered_keys.h"
#include "shared/refusal.h"
#include "solana/solana_message.h"
#include "solana/solana_review.h"
#include "tron/tron_review.h"
#include "tron/tron_signer.h"
#include "tron/tron_transaction.h"

namespace kestrune::signing {

struct BatchOptions {
  // --to: when not empty, every value-moving recipient must be one of these
  // or one of the wallet's own addresses (change), and a contract call that
  // is not a recognised transfer is refused.
  std::vector<std::string> pinnedRecipients;
  // How the refusals name that list: by default the terminal tool's option;
  // the window names its field instead.
  std::string outsidePinned = " 不在 --to 指定的地址中";  // after "接收方 ADDRESS"
  std::string callUnderPins = "指定了 --to 时拒绝签名";   // after "…不是可识别的转账，"
};

// What one asset sends to one destination over the whole batch.
struct BatchTotal {
  std::string asset;  // e.g. "ETH（chain id 1）", "ERC-20 0x…（chain id 56）"
  std::string recipient;
  std::string amount;  // in the asset's unit, or the raw integer for a token
};

struct BatchLineReview {
  std::size_t line = 0;  // 1-based line number in the batch file
  std::string chain;     // the line's chain tag
  KeyFamily family = KeyFamily::kEvm;
  // The family's review, and only that one: a large batch holds one a line.
  std::variant<EvmReview, SolanaReview, BtcReview, TronReview> detail;
  // The review of an EVM, Solana, Bitcoin (either network) or Tron line;
  // only for a line of that family.
  const EvmReview& evm() const { return std::get<EvmReview>(detail); }
  const SolanaReview& solana() const { return std::get<SolanaReview>(detail); }
  const BtcReview& bitcoin() const { return std::get<BtcReview>(detail); }
  const TronReview& tron() const { return std::get<TronReview>(detail); }
};

struct BatchReview {
  std::vector<BatchLineReview> lines;
  std::vector<BatchTotal> totals;
};

// Called with the lines signed so far and the batch's line count.
using BatchProgress = std::function<void(std::size_t done, std::size_t total)>;

// A batch read and reviewed, not signed. It points into the keys it was
// prepared with, which must outlive it.
class PreparedBatch {
 public:
  const BatchReview& review() const { return review_; }

 private:
  friend Outcome<PreparedBatch> PrepareBatch(std::string_view, const RecoveredKeys&,
                                             const BatchOptions&);
  friend Outcome<std::string> SignBatch(const PreparedBatch&, const BatchProgress&);
  friend struct BatchLineReader;
  struct SolanaLine {
    SolanaMessage message;
    std::vector<const SecureBytes*> signerKeys;  // per required signer; null: not ours
  };
  struct BtcLine {
    Psbt psbt;
    std::vector<std::optional<BtcSigningKey>> inputKeys;  // per input; empty: not signed
  };
  struct Line {
    std::string json;  // the line as read; EVM: its object as dumped
    KeyFamily family = KeyFamily::kEvm;
    std::size_t key = 0;  // in keys_ (EVM) or tronKeys_ (Tron)
    // What the line's family signs: only that one is held.
    std::variant<EvmTransaction, TronTransaction, SolanaLine, BtcLine> payload;
  };
  std::vector<Line> lines_;
  std::vector<EvmSigningKey> keys_;  // each key the batch uses, once
  std::vector<TronSigningKey> tronKeys_;
  BatchReview review_;
};

// Reads and reviews every line of jsonl (blank lines skipped): EVM lines
// {"chain":"evm…","from":"0x…","tx":"0x…"} and Solana lines
// {"chain":"solana…","message":"<base64>"}, Bitcoin lines
// {"chain":"btc--1" or "btc--3","psbt":"<base64 PSBT v0>"} and Tron lines
// {"chain":"tron…","tx":{TronWeb's transaction object}}. Refuses a line that is not a JSON
// object, lacks its members or holds a malformed standard form; an EVM
// transaction whose chain id is not the network its chain tag names
// (evm_chains.h; a tag that names none takes any id, and the review shows
// it); a sender (Solana: every signer) no recovered key covers; a chain family this tool
// does not sign yet; a recipient outside options' pinned list; an empty
// batch; a PSBT none of whose inputs the wallet signs, or that the
// review refuses (btc_review.h). The refusal starts with "第 N 行：".
Outcome<PreparedBatch> PrepareBatch(std::string_view jsonl, const RecoveredKeys& keys,
                                    const BatchOptions& options);

// Signs every line of a prepared batch and returns the output text: each
// line's JSON object, one a line, in order, with its signed form added: EVM
// "signed" and "hash"; Solana "transaction" (base64 wire form) and
// "signatures" (each required signer's address → base58 signature, "" for
// a signer that is not ours); Bitcoin "psbt" (replaced: the wallet's inputs
// signed and finalized) and, once every input is final, "tx" (hex) and
// "txid"; Tron "tx" with "signature":["<r‖s‖v hex>"]. `progress`, when set,
// is called before each line and once at the end.
Outcome<std::string> SignBatch(const PreparedBatch& batch, const BatchProgress& progress = {});

// Returns one line's review as the terminal shows it, without its heading.
std::string BatchLineReviewText(const BatchLineReview& line);

// Returns the review as text: each line's, then the totals.
std::string BatchReviewText(const BatchReview& review);

// Hands `write` the same text in pieces of whole lines (each line's review,
// then the totals), so that a large batch's text is never held whole.
void WriteBatchReview(const BatchReview& review,
                      const std::function<void(std::string_view)>& write);

}  // namespace kestrune::signing
