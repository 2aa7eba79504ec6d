// A batch of unsigned transactions in JSON Lines, one per line, each with
// the chain tag of the wallet data file: read and reviewed whole first, then
// signed whole, on as many threads as the caller gives. The output is the same lines in the same
// order, each member kept, with the signed form added. Any refusal refuses the whole batch and
// names its line. The review is all a caller needs to show (a terminal, or
// a page that never sees a key); the keys stay with the signing call.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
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

// Takes the signed output, whole lines at a time, in order. Returns false to
// stop the signing (a failed write: the caller knows why).
using BatchSink = std::function<bool(std::string_view lines)>;

struct SignSettings {
  // Lines (and a large PSBT's inputs) are signed on up to this many threads;
  // the output does not depend on how many.
  std::size_t threads = 1;
  // When set, called on the calling thread with the count of lines done:
  // 0 first, then rising (never the same twice) every few hundred lines,
  // and the line count last.
  BatchProgress progress;
};

// A batch read and reviewed, not signed. It holds what each line signs and
// not its review, which is made again when asked for: a large batch's review
// is several times its text. It points into the batch text and the keys it
// was prepared with, which must both outlive it.
class PreparedBatch {
 public:
  PreparedBatch();
  PreparedBatch(PreparedBatch&&) noexcept;
  PreparedBatch& operator=(PreparedBatch&&) noexcept;
  ~PreparedBatch();

  // The number of transactions (the batch's lines that are not blank).
  std::size_t size() const;
  // Transaction i's family (i < size()).
  KeyFamily family(std::size_t i) const;
  // Transaction i's review (i < size()), the same as when it was prepared.
  BatchLineReview LineReview(std::size_t i) const;
  // The sums per asset and destination over the whole batch.
  const std::vector<BatchTotal>& totals() const { return totals_; }
  // Every line's review, then the totals: for a batch small enough to show
  // whole.
  BatchReview review() const;

  // What one line signs, and how: known only where the batch is read.
  struct Line;
  struct LineSigner;

 private:
  friend Outcome<PreparedBatch> PrepareBatch(std::string_view, const RecoveredKeys&,
                                             const BatchOptions&);
  friend std::optional<Refused> SignBatch(const PreparedBatch&, const BatchSink&,
                                          const SignSettings&);
  friend struct BatchLineReader;
  std::vector<Line> lines_;
  std::vector<EvmSigningKey> keys_;  // each key the batch uses, once
  std::vector<TronSigningKey> tronKeys_;
  std::vector<BatchTotal> totals_;
  const RecoveredKeys* ring_ = nullptr;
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
// jsonl and keys must outlive the result.
Outcome<PreparedBatch> PrepareBatch(std::string_view jsonl, const RecoveredKeys& keys,
                                    const BatchOptions& options);

// Signs every line of a prepared batch and hands `write` the output text:
// each line's JSON object, one a line, in order, with its signed form added:
// EVM "signed" and "hash"; Solana "transaction" (base64 wire form) and
// "signatures" (each required signer's address → base58 signature, "" for
// a signer that is not ours); Bitcoin "psbt" (replaced: the wallet's inputs
// signed and finalized) and, once every input is final, "tx" (hex) and
// "txid"; Tron "tx" with "signature":["<r‖s‖v hex>"]. Returns nothing once
// every line went to `write`, or once `write` returned false; else the
// refusal of the first line, in order, that could not be signed, after
// which nothing more is written (what was written must then be dropped).
std::optional<Refused> SignBatch(const PreparedBatch& batch, const BatchSink& write,
                                 const SignSettings& settings = {});

// The same, the output returned whole: for a batch small enough to hold.
Outcome<std::string> SignBatch(const PreparedBatch& batch, const SignSettings& settings = {});

// Hands `write` the review text in pieces of whole lines (each line's
// review, made one at a time, then the totals), so that a large batch's
// review is never held whole.
void WriteBatchReview(const PreparedBatch& batch,
                      const std::function<void(std::string_view)>& write);

// Returns one line's review as the terminal shows it, without its heading.
std::string BatchLineReviewText(const BatchLineReview& line);

// Returns the review as text: each line's, then the totals.
std::string BatchReviewText(const BatchReview& review);

}  // namespace kestrune::signing
