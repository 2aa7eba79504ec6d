#include "batch/batch.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>
#include <utility>

#include "common/bech32.h"
#include "common/chain_tag.h"
#include "common/hex.h"
#include "evm/evm_chains.h"
#include "evm/evm_signer.h"
#include "shared/amount.h"
#include "shared/parallel.h"
#include "solana/solana_signer.h"
#include "tron/tron_address.h"
#include "tron/tron_signer.h"
#include "tron/tronweb_transaction.h"

namespace kestrune::signing {

namespace {

using Json = nlohmann::ordered_json;

Refused AtLine(std::size_t line, const std::string& reason) {
  return Refused{"第 " + std::to_string(line) + " 行：" + reason};
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Returns the string member name of object, or null.
const std::string* StringMember(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Whether a value-moving recipient may receive: no pinned list, a pinned
// address, or one of the wallet's own (change).
// EVM addresses compare in any case, as do Bitcoin's Bech32 ones; Base58
// ones byte for byte.
bool RecipientAllowed(KeyFamily family, const std::string& recipient,
                      const std::vector<std::string>& pinned, const RecoveredKeys& keys) {
  if (pinned.empty()) return true;
  for (const std::string& to : pinned) {
    const bool anyCase =
        family == KeyFamily::kEvm || recipient.starts_with("bc1") || recipient.starts_with("tb1");
    if (anyCase ? Lower(to) == Lower(recipient) : to == recipient) return true;
  }
  return keys.Find(family, recipient) != nullptr;
}

// A chain's name and id as the refusal says them: "BNB Smart Chain（chain id
// 56）", or "未知的链（chain id 424242）".
std::string ChainText(std::uint64_t chainId) {
  const EvmChainInfo chain = EvmChainOf(chainId);
  return (chain.name.empty() ? std::string("未知的链") : std::string(chain.name)) + "（chain id " +
         std::to_string(chainId) + "）";
}

Refused ChainMismatch(const std::string& tag, std::uint64_t tagged, std::uint64_t chainId) {
  return Refused{"交易的网络 " + ChainText(chainId) + "与链标签 " + tag + " 的网络 " +
                 ChainText(tagged) + "不符"};
}

// The sums per asset and destination, in first-seen order.
class Totals {
 public:
  // decimals < 0: the total stays a raw integer (a token whose decimals
  // are not known offline).
  void Add(const std::string& asset, const std::string& recipient, const std::string& raw,
           int decimals) {
    const auto key = std::make_pair(asset, recipient);
    auto it = index_.find(key);
    if (it == index_.end()) {
      it = index_.emplace(key, sums_.size()).first;
      sums_.push_back({asset, recipient, {}, decimals});
    }
    Sum& sum = sums_[it->second];
    // raw is a decimal text; carry it as bytes through the shared adder.
    sum.value = signing::Add(sum.value, BytesOfDecimal(raw));
  }
  std::vector<BatchTotal> Result() const {
    std::vector<BatchTotal> out;
    for (const Sum& s : sums_) {
      out.push_back({s.asset, s.recipient,
                     s.decimals >= 0 ? UnitsOf(s.value, static_cast<unsigned>(s.decimals))
                                     : DecimalOf(s.value)});
    }
    return out;
  }

 private:
  struct Sum {
    std::string asset, recipient;
    std::vector<std::uint8_t> value;
    int decimals;
  };
  static std::vector<std::uint8_t> BytesOfDecimal(const std::string& decimal) {
    std::vector<std::uint8_t> value;
    const std::uint8_t ten[] = {10};
    for (const char c : decimal) {
      const std::uint8_t digit[] = {static_cast<std::uint8_t>(c - '0')};
      value = signing::Add(Multiply(value, ten), digit);
    }
    return value;
  }
  std::map<std::pair<std::string, std::string>, std::size_t> index_;
  std::vector<Sum> sums_;
};

}  // namespace

struct PreparedBatch::Line {
  std::string_view text;  // the line as read, in the batch text
  // EVM: its object as dumped, where that differs from text (the output
  // adds two members to the dumped object).
  std::unique_ptr<const std::string> dumped;
  std::string chain;
  std::size_t number = 0;  // 1-based line number in the batch file
  KeyFamily family = KeyFamily::kEvm;
  std::size_t key = 0;  // in keys_ (EVM) or tronKeys_ (Tron)
  struct SolanaLine {
    SolanaMessage message;
    std::vector<const SecureBytes*> signerKeys;  // per required signer; null: not ours
  };
  struct BtcLine {
    Psbt psbt;
    std::vector<std::optional<BtcSigningKey>> inputKeys;  // per input; empty: not signed
  };
  // What the line's family signs, and only that: an EVM line its unsigned
  // bytes (read again when reviewed or signed, which costs little beside a
  // signature), the others their read form.
  std::variant<std::vector<std::uint8_t>, std::unique_ptr<TronTransaction>,
               std::unique_ptr<SolanaLine>, std::unique_ptr<BtcLine>>
      payload;

  // The EVM transaction, read again from its unsigned bytes.
  EvmTransaction Evm() const {
    return std::get<EvmTransaction>(ReadEvmTransaction(std::get<0>(payload)));
  }
  const TronTransaction& Tron() const { return *std::get<1>(payload); }
  const SolanaLine& Solana() const { return *std::get<2>(payload); }
  const BtcLine& Bitcoin() const { return *std::get<3>(payload); }
};

PreparedBatch::PreparedBatch() = default;
PreparedBatch::PreparedBatch(PreparedBatch&&) noexcept = default;
PreparedBatch& PreparedBatch::operator=(PreparedBatch&&) noexcept = default;
PreparedBatch::~PreparedBatch() = default;

namespace {

using Line = PreparedBatch::Line;

BtcNetwork NetworkOf(KeyFamily family) {
  return family == KeyFamily::kBitcoin ? BtcNetwork::kMain : BtcNetwork::kTest;
}

// The family reviews as a batch shows them: the family's own review, with
// what only the batch knows added to its warnings.
EvmReview EvmLineReview(const EvmTransaction& tx, const EvmAddress& sender,
                        const std::string& chain) {
  EvmReview evm = ReviewEvmTransaction(tx, sender);
  if (!EvmChainIdOfTag(chain) && chain != "evm") {
    evm.warnings.push_back("链标签 " + chain +
                           " 不对应已知的 chain id，无法核对网络：请确认 chain id " +
                           std::to_string(tx.chainId) + " 是要使用的网络");
  }
  return evm;
}

// Says each required signer that is not the wallet's.
void AddForeignSignerWarnings(const Line::SolanaLine& line, SolanaReview& solana) {
  for (std::size_t i = 0; i < line.signerKeys.size() && i < solana.signers.size(); ++i) {
    if (!line.signerKeys[i]) {
      solana.warnings.push_back("签名方 " + solana.signers[i] +
                                " 不是本钱包的地址，其签名位置留空，需由其持有人签名");
    }
  }
}

SolanaReview SolanaLineReview(const Line::SolanaLine& line) {
  SolanaReview solana = ReviewSolanaMessage(line.message);
  AddForeignSignerWarnings(line, solana);
  return solana;
}

Outcome<BtcReview> BtcLineReview(const Psbt& psbt, KeyFamily family, const RecoveredKeys& keys) {
  return ReviewPsbt(psbt, NetworkOf(family), [&](std::string_view address) {
    return keys.Find(family, address) != nullptr;
  });
}

}  // namespace

// Reads, checks and reviews one line of each family into a prepared batch.
struct BatchLineReader {
  // Into batch.keys_ or batch.tronKeys_, by the key's family.
  using KeyIndex = std::map<const RecoveredKey*, std::size_t>;

  static std::optional<Refused> Evm(const Json& object, const RecoveredKeys& keys,
                                    const BatchOptions& options, PreparedBatch& batch,
                                    KeyIndex& keyIndex, Line& line, BatchLineReview& review) {
    const std::vector<std::string>& pinned = options.pinnedRecipients;
    if (object.contains("signed") || object.contains("hash")) {
      return Refused{"已带有 signed 或 hash 字段"};
    }
    const std::string* from = StringMember(object, "from");
    const std::string* tx = StringMember(object, "tx");
    if (!from || !tx) return Refused{"缺少 from 或 tx 字段"};
    const auto sender = ParseEvmAddress(*from);
    if (!sender) return Refused{"from 不是有效的 EVM 地址（或大小写校验不符）"};
    const RecoveredKey* key = keys.Find(KeyFamily::kEvm, *from);
    if (!key) return Refused{"发送方 " + EvmAddressText(*sender) + " 没有恢复的私钥"};
    auto known = keyIndex.find(key);
    if (known == keyIndex.end()) {
      const auto signing = EvmSigningKeyOf(key->key);
      if (!signing || signing->address != *sender) {
        return Refused{"恢复的私钥与发送方 " + EvmAddressText(*sender) + " 不符"};
      }
      known = keyIndex.emplace(key, batch.keys_.size()).first;
      batch.keys_.push_back(*signing);
    }
    auto read = ReadEvmTransactionHex(*tx);
    if (IsRefused(read)) return std::get<Refused>(read);
    EvmTransaction& evmTx = std::get<EvmTransaction>(read);
    // An operator reviewing a line tagged for one network must not sign a
    // transaction for another: the chain id decides where it is valid.
    const auto tagged = EvmChainIdOfTag(review.chain);
    if (tagged && *tagged != evmTx.chainId) {
      return ChainMismatch(review.chain, *tagged, evmTx.chainId);
    }

    line.family = KeyFamily::kEvm;
    line.key = known->second;
    review.family = KeyFamily::kEvm;
    const EvmReview& evm =
        review.detail.emplace<EvmReview>(EvmLineReview(evmTx, *sender, review.chain));
    if (!pinned.empty() && evm.contractCall) {
      return Refused{"合约调用不是可识别的转账，" + options.callUnderPins};
    }
    for (const EvmTransfer& t : evm.transfers) {
      if (!RecipientAllowed(KeyFamily::kEvm, t.recipient, pinned, keys)) {
        return Refused{"接收方 " + t.recipient + options.outsidePinned};
      }
    }
    evmTx.unsignedBytes.shrink_to_fit();
    line.payload = std::move(evmTx.unsignedBytes);
    return std::nullopt;
  }

  static std::optional<Refused> Solana(const Json& object, const RecoveredKeys& keys,
                                       const BatchOptions& options, Line& line,
                                       BatchLineReview& review) {
    const std::vector<std::string>& pinned = options.pinnedRecipients;
    if (object.contains("transaction") || object.contains("signatures")) {
      return Refused{"已带有 transaction 或 signatures 字段"};
    }
    const std::string* message = StringMember(object, "message");
    if (!message) return Refused{"缺少 message 字段"};
    auto read = ReadSolanaMessageBase64(*message);
    if (IsRefused(read)) return std::get<Refused>(read);
    line.family = KeyFamily::kSolana;
    auto& solanaLine = *line.payload.emplace<2>(std::make_unique<Line::SolanaLine>());
    solanaLine.message = std::move(std::get<SolanaMessage>(read));
    review.family = KeyFamily::kSolana;
    SolanaReview& solana =
        review.detail.emplace<SolanaReview>(ReviewSolanaMessage(solanaLine.message));
    std::size_t ours = 0;
    for (const std::string& signer : solana.signers) {
      const RecoveredKey* key = keys.Find(KeyFamily::kSolana, signer);
      solanaLine.signerKeys.push_back(key ? &key->key : nullptr);
      ours += key != nullptr;
    }
    if (ours == 0) return Refused{"签名方都没有恢复的私钥"};
    AddForeignSignerWarnings(solanaLine, solana);
    if (!pinned.empty() && !solana.calls.empty()) {
      return Refused{"程序调用不是可识别的转账，" + options.callUnderPins};
    }
    for (const SolanaTransfer& t : solana.transfers) {
      if (!RecipientAllowed(KeyFamily::kSolana, t.recipient, pinned, keys)) {
        return Refused{"接收方 " + t.recipient + options.outsidePinned};
      }
    }
    return std::nullopt;
  }

  static std::optional<Refused> Bitcoin(const Json& object, const RecoveredKeys& keys,
                                        const BatchOptions& options, KeyFamily family, Line& line,
                                        BatchLineReview& review) {
    const std::vector<std::string>& pinned = options.pinnedRecipients;
    if (object.contains("tx") || object.contains("txid")) return Refused{"已带有 tx 或 txid 字段"};
    const std::string* psbt = StringMember(object, "psbt");
    if (!psbt) return Refused{"缺少 psbt 字段"};
    auto read = ReadPsbtBase64(*psbt);
    if (IsRefused(read)) return std::get<Refused>(read);
    line.family = family;
    auto& btc = *line.payload.emplace<3>(std::make_unique<Line::BtcLine>());
    btc.psbt = std::move(std::get<Psbt>(read));
    const BtcNetwork network = NetworkOf(family);
    auto reviewed = BtcLineReview(btc.psbt, family, keys);
    if (IsRefused(reviewed)) return std::get<Refused>(reviewed);
    review.family = family;
    const BtcReview& bitcoin =
        review.detail.emplace<BtcReview>(std::move(std::get<BtcReview>(reviewed)));
    std::size_t toSign = 0;
    std::map<const RecoveredKey*, BtcSigningKey> known;  // a key's public key, worked out once
    for (const BtcReviewInput& in : bitcoin.inputs) {
      btc.inputKeys.emplace_back();
      if (!in.ours || in.final) continue;
      const RecoveredKey* key = keys.Find(family, in.address);
      auto it = known.find(key);
      if (it == known.end()) {
        auto signing = BtcSigningKeyOf(key->key);
        if (!signing || in.address != SegwitAddress(network == BtcNetwork::kMain ? "bc" : "tb", 0,
                                                    signing->keyHash)) {
          return Refused{"恢复的私钥与地址 " + in.address + " 不符"};
        }
        it = known.emplace(key, *signing).first;
      }
      btc.inputKeys.back() = it->second;
      ++toSign;
    }
    if (toSign == 0) return Refused{"没有本钱包要签名的输入（输入都不是本钱包的地址或已完成）"};
    for (const BtcReviewOutput& o : bitcoin.outputs) {
      if (o.sats == 0 || o.change) continue;
      if (!RecipientAllowed(family, o.address, pinned, keys)) {
        return Refused{"接收方 " + o.address + options.outsidePinned};
      }
    }
    return std::nullopt;
  }

  static std::optional<Refused> Tron(const Json& object, const RecoveredKeys& keys,
                                     const BatchOptions& options, PreparedBatch& batch,
                                     KeyIndex& keyIndex, Line& line, BatchLineReview& review) {
    const std::vector<std::string>& pinned = options.pinnedRecipients;
    const auto tx = object.find("tx");
    if (tx == object.end()) return Refused{"缺少 tx 字段"};
    auto read = ReadTronWebTransaction(*tx);
    if (IsRefused(read)) return std::get<Refused>(read);
    line.family = KeyFamily::kTron;
    const TronTransaction& tronTx = *line.payload.emplace<1>(
        std::make_unique<TronTransaction>(std::move(std::get<TronTransaction>(read))));
    const std::string sender = TronAddressText(tronTx.owner);
    const RecoveredKey* key = keys.Find(KeyFamily::kTron, sender);
    if (!key) return Refused{"发送方 " + sender + " 没有恢复的私钥"};
    auto known = keyIndex.find(key);
    if (known == keyIndex.end()) {
      const auto signing = TronSigningKeyOf(key->key);
      if (!signing || signing->address != tronTx.owner) {
        return Refused{"恢复的私钥与发送方 " + sender + " 不符"};
      }
      known = keyIndex.emplace(key, batch.tronKeys_.size()).first;
      batch.tronKeys_.push_back(*signing);
    }
    line.key = known->second;
    review.family = KeyFamily::kTron;
    const TronReview& tron = review.detail.emplace<TronReview>(ReviewTronTransaction(tronTx));
    if (!pinned.empty() && tron.contractCall) {
      return Refused{"合约调用不是可识别的转账，" + options.callUnderPins};
    }
    for (const TronTransfer& t : tron.transfers) {
      if (!RecipientAllowed(KeyFamily::kTron, t.recipient, pinned, keys)) {
        return Refused{"接收方 " + t.recipient + options.outsidePinned};
      }
    }
    return std::nullopt;
  }
};

namespace {

// Adds a line's transfers to the batch's sums.
void AddToTotals(const BatchLineReview& review, Totals& totals) {
  if (review.family == KeyFamily::kEvm) {
    const std::string onChain = "（chain id " + std::to_string(review.evm().chainId) + "）";
    for (const EvmTransfer& t : review.evm().transfers) {
      totals.Add(t.asset + onChain, t.recipient, t.raw,
                 t.amount.empty() ? -1 : static_cast<int>(kEvmNativeDecimals));
    }
  } else if (review.family == KeyFamily::kBitcoin || review.family == KeyFamily::kBitcoinTestnet) {
    for (const BtcReviewOutput& o : review.bitcoin().outputs) {
      totals.Add("BTC（" + review.chain + "）", o.address, std::to_string(o.sats), 8);
    }
  } else if (review.family == KeyFamily::kTron) {
    for (const TronTransfer& t : review.tron().transfers) {
      totals.Add(t.asset + "（" + review.chain + "）", t.recipient, t.raw,
                 t.amount.empty() ? -1 : static_cast<int>(kTronDecimals));
    }
  } else {
    for (const SolanaTransfer& t : review.solana().transfers) {
      totals.Add(t.asset + "（" + review.chain + "）", t.recipient, t.raw,
                 t.asset == "SOL" ? 9 : -1);
    }
  }
}

}  // namespace

Outcome<PreparedBatch> PrepareBatch(std::string_view jsonl, const RecoveredKeys& keys,
                                    const BatchOptions& options) {
  constexpr ChainTags tags;
  PreparedBatch batch;
  batch.ring_ = &keys;
  BatchLineReader::KeyIndex keyIndex;
  Totals totals;
  // Room for every line at once: grown step by step, the vector would be
  // held twice over while it moves to a larger block.
  batch.lines_.reserve(static_cast<std::size_t>(std::count(jsonl.begin(), jsonl.end(), '\n')) + 1);
  std::size_t number = 0;
  while (!jsonl.empty()) {
    ++number;
    const std::size_t end = std::min(jsonl.find('\n'), jsonl.size());
    std::string_view text = jsonl.substr(0, end);
    jsonl.remove_prefix(std::min(end + 1, jsonl.size()));
    if (text.ends_with('\r')) text.remove_suffix(1);
    if (text.find_first_not_of(" \t") == std::string_view::npos) continue;

    const Json object = Json::parse(text, nullptr, false);
    if (object.is_discarded() || !object.is_object()) return AtLine(number, "不是 JSON 对象");
    const std::string* chain = StringMember(object, "chain");
    if (!chain) return AtLine(number, "缺少 chain 字段");
    Line line;
    line.text = text;
    line.chain = *chain;
    line.number = number;
    // The review is made here for the checks and the totals, and dropped.
    BatchLineReview review;
    review.line = number;
    review.chain = *chain;
    std::optional<Refused> refused;
    if (tags.IsEvm(*chain)) {
      refused = BatchLineReader::Evm(object, keys, options, batch, keyIndex, line, review);
    } else if (tags.IsSolana(*chain)) {
      refused = BatchLineReader::Solana(object, keys, options, line, review);
    } else if (tags.IsBtcMainNet(*chain) || tags.IsBtcTestNet3(*chain)) {
      const KeyFamily family =
          tags.IsBtcMainNet(*chain) ? KeyFamily::kBitcoin : KeyFamily::kBitcoinTestnet;
      refused = BatchLineReader::Bitcoin(object, keys, options, family, line, review);
    } else if (tags.IsTron(*chain)) {
      refused = BatchLineReader::Tron(object, keys, options, batch, keyIndex, line, review);
    } else {
      refused = Refused{"暂不支持链 " + *chain + " 的签名"};
    }
    if (refused) return AtLine(number, refused->reason);
    AddToTotals(review, totals);
    if (line.family == KeyFamily::kEvm) {
      std::string dumped = object.dump();
      if (dumped != text) line.dumped = std::make_unique<const std::string>(std::move(dumped));
    }
    batch.lines_.push_back(std::move(line));
  }
  if (batch.lines_.empty()) return Refused{"批量文件中没有要签名的交易"};
  batch.totals_ = totals.Result();
  return batch;
}

std::size_t PreparedBatch::size() const { return lines_.size(); }

KeyFamily PreparedBatch::family(std::size_t i) const { return lines_[i].family; }

BatchLineReview PreparedBatch::LineReview(std::size_t i) const {
  const Line& line = lines_[i];
  BatchLineReview review;
  review.line = line.number;
  review.chain = line.chain;
  review.family = line.family;
  switch (line.family) {
    case KeyFamily::kEvm:
      review.detail = EvmLineReview(line.Evm(), keys_[line.key].address, line.chain);
      break;
    case KeyFamily::kTron:
      review.detail = ReviewTronTransaction(line.Tron());
      break;
    case KeyFamily::kSolana:
      review.detail = SolanaLineReview(line.Solana());
      break;
    case KeyFamily::kBitcoin:
    case KeyFamily::kBitcoinTestnet:
      // It was reviewed without refusal when prepared, with the same keys.
      review.detail = std::get<BtcReview>(BtcLineReview(line.Bitcoin().psbt, line.family, *ring_));
      break;
  }
  return review;
}

BatchReview PreparedBatch::review() const {
  BatchReview review;
  review.lines.reserve(lines_.size());
  for (std::size_t i = 0; i < lines_.size(); ++i) review.lines.push_back(LineReview(i));
  review.totals = totals_;
  return review;
}

// Signs one line of a batch into its output text.
struct PreparedBatch::LineSigner {
  const PreparedBatch& batch;

  // Puts line i's output (its object with the signed form, without a line
  // end) into the empty `out`, signing a PSBT's inputs on `threads`
  // threads; or returns why not.
  std::optional<Refused> Sign(std::size_t i, std::size_t threads, std::string& out) const {
    const Line& line = batch.lines_[i];
    if (line.family == KeyFamily::kEvm) {
      const auto signed_ = SignEvmTransaction(line.Evm(), batch.keys_[line.key]);
      if (IsRefused(signed_)) return std::get<Refused>(signed_);
      const EvmSigned& s = std::get<EvmSigned>(signed_);
      // The bytes the object would dump to with "signed" and "hash" added
      // (new members go last), without parsing the line again.
      const std::string_view json = line.dumped ? std::string_view(*line.dumped) : line.text;
      out.append(json.substr(0, json.size() - 1));
      out += R"(,"signed":"0x)" + HexEncode(s.raw) + R"(","hash":"0x)" + HexEncode(s.hash) + "\"}";
      return std::nullopt;
    }
    Json object = Json::parse(line.text);
    if (line.family == KeyFamily::kBitcoin || line.family == KeyFamily::kBitcoinTestnet) {
      std::vector<const BtcSigningKey*> keys;
      const Line::BtcLine& btc = line.Bitcoin();
      for (const auto& key : btc.inputKeys) keys.push_back(key ? &*key : nullptr);
      // Scoped: the signed PSBT's structure is gone before the text is made.
      auto signed_ = SignPsbt(btc.psbt, keys, threads);
      if (IsRefused(signed_)) return std::get<Refused>(signed_);
      {
        const BtcSigned s = std::move(std::get<BtcSigned>(signed_));
        signed_ = Refused{};
        object["psbt"] = PsbtBase64(s.psbt);
        if (s.tx) {
          object["tx"] = HexEncode(*s.tx);
          object["txid"] = BtcTxidText(s.txid);
        }
      }
    } else if (line.family == KeyFamily::kTron) {
      const auto signature = SignTronTransaction(line.Tron(), batch.tronKeys_[line.key]);
      if (IsRefused(signature)) return std::get<Refused>(signature);
      object["tx"]["signature"] = Json::array({HexEncode(std::get<0>(signature))});
    } else {
      const Line::SolanaLine& solana = line.Solana();
      const SolanaKeyLookup lookup = [&](const SolanaKey& signer) -> const SecureBytes* {
        for (std::size_t j = 0; j < solana.signerKeys.size(); ++j) {
          if (solana.message.accounts[j] == signer) return solana.signerKeys[j];
        }
        return nullptr;
      };
      const auto signed_ = SignSolanaMessage(solana.message, lookup);
      if (IsRefused(signed_)) return std::get<Refused>(signed_);
      const SolanaSigned& s = std::get<SolanaSigned>(signed_);
      std::string base64(
          sodium_base64_ENCODED_LEN(s.transaction.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
      sodium_bin2base64(base64.data(), base64.size(), s.transaction.data(), s.transaction.size(),
                        sodium_base64_VARIANT_ORIGINAL);
      base64.resize(base64.size() - 1);  // the terminating NUL
      object["transaction"] = base64;
      Json signatures = Json::object();
      for (const auto& [address, signature] : s.signatures) signatures[address] = signature;
      object["signatures"] = signatures;
    }
    out = object.dump();  // moved, not copied: a large PSBT's line is megabytes
    return std::nullopt;
  }

  // Whether line i is signed alone, its PSBT's inputs spread over the threads.
  bool SignedAlone(std::size_t i) const {
    const Line& line = batch.lines_[i];
    return (line.family == KeyFamily::kBitcoin || line.family == KeyFamily::kBitcoinTestnet) &&
           line.Bitcoin().inputKeys.size() >= kInputsSignedAlone;
  }
  static constexpr std::size_t kInputsSignedAlone = 64;
};

namespace {

// A batch's progress as the caller sees it: a count that only rises, said
// every kStep lines at most, and at the start and the end.
class Progress {
 public:
  Progress(const BatchProgress& said, std::size_t total) : said_(said), total_(total) {}
  void Report(std::size_t done, bool always) {
    if (!said_ || (reported_ && (done <= last_ || (!always && done < last_ + kStep)))) return;
    reported_ = true;
    last_ = done;
    said_(done, total_);
  }

 private:
  static constexpr std::size_t kStep = 256;
  const BatchProgress& said_;
  std::size_t total_;
  bool reported_ = false;
  std::size_t last_ = 0;
};

}  // namespace

std::optional<Refused> SignBatch(const PreparedBatch& batch, const BatchSink& write,
                                 const SignSettings& settings) {
  // The lines go in rounds of some hundred a thread: each round is signed
  // in parallel, each line into its own text, and written in order. A round
  // holds little of the output, so the output is never held whole.
  constexpr std::size_t kLinesPerThread = 256;
  constexpr std::size_t kJoinedUpTo = std::size_t{64} * 1024;
  const std::size_t threads = std::max<std::size_t>(settings.threads, 1);
  const PreparedBatch::LineSigner signer{batch};
  const std::size_t total = batch.lines_.size();
  std::vector<std::string> texts;
  std::vector<std::optional<Refused>> refusals;
  std::string joined;
  Progress progress{settings.progress, total};
  const std::thread::id caller = std::this_thread::get_id();
  progress.Report(0, true);
  for (std::size_t begin = 0; begin < total;) {
    progress.Report(begin, false);
    std::size_t end = begin + 1;
    if (!signer.SignedAlone(begin)) {
      while (end < total && end - begin < threads * kLinesPerThread && !signer.SignedAlone(end)) {
        ++end;
      }
    }
    const std::size_t count = end - begin;
    texts.assign(count, std::string());
    refusals.assign(count, std::nullopt);
    // Only a line signed alone spreads its inputs over the threads.
    const std::size_t inner = signer.SignedAlone(begin) ? threads : 1;
    std::atomic<std::size_t> doneInRound{0};
    ForEachIndexInParallel(count, threads, [&](std::size_t k) {
      refusals[k] = signer.Sign(begin + k, inner, texts[k]);
      const std::size_t done = ++doneInRound;
      // Said from the calling thread only, which takes its share of lines.
      if (std::this_thread::get_id() == caller) progress.Report(begin + done, false);
    });
    for (std::size_t k = 0; k < count; ++k) {
      if (refusals[k]) return AtLine(batch.lines_[begin + k].number, refusals[k]->reason);
    }
    // Short lines go to `write` together, a long one (a large PSBT's) on
    // its own rather than copied once more.
    joined.clear();
    for (std::size_t k = 0; k < count; ++k) {
      std::string& text = texts[k];
      if (text.size() < kJoinedUpTo) {
        joined += text;
        joined.push_back('\n');
        continue;
      }
      if (!joined.empty() && !write(joined)) return std::nullopt;
      joined.clear();
      if (!write(text) || !write("\n")) return std::nullopt;
      std::string().swap(text);
    }
    if (!joined.empty() && !write(joined)) return std::nullopt;
    begin = end;
  }
  progress.Report(total, true);
  return std::nullopt;
}

Outcome<std::string> SignBatch(const PreparedBatch& batch, const SignSettings& settings) {
  std::string out;
  auto refused = SignBatch(
      batch,
      [&out](std::string_view lines) {
        out += lines;
        return true;
      },
      settings);
  if (refused) return std::move(*refused);
  return out;
}

std::string BatchLineReviewText(const BatchLineReview& line) {
  switch (line.family) {
    case KeyFamily::kEvm:
      return EvmReviewText(line.evm());
    case KeyFamily::kTron:
      return TronReviewText(line.tron());
    case KeyFamily::kSolana:
      return SolanaReviewText(line.solana());
    case KeyFamily::kBitcoin:
    case KeyFamily::kBitcoinTestnet:
      return BtcReviewText(line.bitcoin());
  }
  return {};
}

namespace {

std::string LineReviewPiece(const BatchLineReview& line) {
  return "第 " + std::to_string(line.line) + " 行（" + line.chain + "）\n" +
         BatchLineReviewText(line) + "\n";
}

void WriteTotals(const std::vector<BatchTotal>& totals,
                 const std::function<void(std::string_view)>& write) {
  write("合计（按资产和目的地址）：\n");
  for (const BatchTotal& t : totals) {
    write("  " + t.asset + " → " + t.recipient + "：" + t.amount + "\n");
  }
}

}  // namespace

void WriteBatchReview(const PreparedBatch& batch,
                      const std::function<void(std::string_view)>& write) {
  for (std::size_t i = 0; i < batch.size(); ++i) write(LineReviewPiece(batch.LineReview(i)));
  WriteTotals(batch.totals(), write);
}

std::string BatchReviewText(const BatchReview& review) {
  std::string out;
  const auto append = [&out](std::string_view piece) { out += piece; };
  for (const BatchLineReview& line : review.lines) append(LineReviewPiece(line));
  WriteTotals(review.totals, append);
  return out;
}

}  // namespace kestrune::signing
