#include "batch/batch.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "common/chain_tag.h"
#include "common/hex.h"
#include "evm/evm_chains.h"
#include "evm/evm_signer.h"
#include "shared/amount.h"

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
bool RecipientAllowed(const std::string& recipient, const std::vector<std::string>& pinnedLower,
                      const RecoveredKeys& keys) {
  if (pinnedLower.empty()) return true;
  if (std::find(pinnedLower.begin(), pinnedLower.end(), Lower(recipient)) != pinnedLower.end()) {
    return true;
  }
  return keys.Find(KeyFamily::kEvm, recipient) != nullptr;
}

// The sums per asset and destination, in first-seen order.
class Totals {
 public:
  void Add(const std::string& asset, const std::string& recipient, const std::string& raw,
           bool native) {
    const auto key = std::make_pair(asset, recipient);
    auto it = index_.find(key);
    if (it == index_.end()) {
      it = index_.emplace(key, sums_.size()).first;
      sums_.push_back({asset, recipient, {}, native});
    }
    Sum& sum = sums_[it->second];
    // raw is a decimal text; carry it as bytes through the shared adder.
    sum.value = signing::Add(sum.value, BytesOfDecimal(raw));
  }
  std::vector<BatchTotal> Result() const {
    std::vector<BatchTotal> out;
    for (const Sum& s : sums_) {
      out.push_back({s.asset, s.recipient,
                     s.native ? UnitsOf(s.value, kEvmNativeDecimals) : DecimalOf(s.value)});
    }
    return out;
  }

 private:
  struct Sum {
    std::string asset, recipient;
    std::vector<std::uint8_t> value;
    bool native;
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

Outcome<PreparedBatch> PrepareBatch(std::string_view jsonl, const RecoveredKeys& keys,
                                    const BatchOptions& options) {
  std::vector<std::string> pinnedLower;
  for (const std::string& to : options.pinnedRecipients) pinnedLower.push_back(Lower(to));
  constexpr ChainTags tags;
  PreparedBatch batch;
  std::map<const RecoveredKey*, std::size_t> keyIndex;  // into batch.keys_
  Totals totals;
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
    if (!tags.IsEvm(*chain)) return AtLine(number, "暂不支持链 " + *chain + " 的签名");
    if (object.contains("signed") || object.contains("hash")) {
      return AtLine(number, "已带有 signed 或 hash 字段");
    }
    const std::string* from = StringMember(object, "from");
    const std::string* tx = StringMember(object, "tx");
    if (!from || !tx) return AtLine(number, "缺少 from 或 tx 字段");
    const auto sender = ParseEvmAddress(*from);
    if (!sender) return AtLine(number, "from 不是有效的 EVM 地址（或大小写校验不符）");
    const RecoveredKey* key = keys.Find(KeyFamily::kEvm, *from);
    if (!key) return AtLine(number, "发送方 " + EvmAddressText(*sender) + " 没有恢复的私钥");
    auto known = keyIndex.find(key);
    if (known == keyIndex.end()) {
      const auto signing = EvmSigningKeyOf(key->key);
      if (!signing || signing->address != *sender) {
        return AtLine(number, "恢复的私钥与发送方 " + EvmAddressText(*sender) + " 不符");
      }
      known = keyIndex.emplace(key, batch.keys_.size()).first;
      batch.keys_.push_back(*signing);
    }
    auto read = ReadEvmTransactionHex(*tx);
    if (IsRefused(read)) return AtLine(number, std::get<Refused>(read).reason);

    PreparedBatch::Line line;
    line.json = std::string(text);
    line.tx = std::move(std::get<EvmTransaction>(read));
    line.key = known->second;
    BatchLineReview review{number, *chain, ReviewEvmTransaction(line.tx, *sender)};
    if (!pinnedLower.empty() && review.evm.contractCall) {
      return AtLine(number, "合约调用不是可识别的转账，指定了 --to 时拒绝签名");
    }
    const std::string onChain = "（chain id " + std::to_string(review.evm.chainId) + "）";
    for (const EvmTransfer& t : review.evm.transfers) {
      if (!RecipientAllowed(t.recipient, pinnedLower, keys)) {
        return AtLine(number, "接收方 " + t.recipient + " 不在 --to 指定的地址中");
      }
      totals.Add(t.asset + onChain, t.recipient, t.raw, !t.amount.empty());
    }
    batch.lines_.push_back(std::move(line));
    batch.review_.lines.push_back(std::move(review));
  }
  if (batch.lines_.empty()) return Refused{"批量文件中没有要签名的交易"};
  batch.review_.totals = totals.Result();
  return batch;
}

Outcome<std::string> SignBatch(const PreparedBatch& batch) {
  std::string out;
  for (std::size_t i = 0; i < batch.lines_.size(); ++i) {
    const PreparedBatch::Line& line = batch.lines_[i];
    const auto signed_ = SignEvmTransaction(line.tx, batch.keys_[line.key]);
    if (IsRefused(signed_)) {
      return AtLine(batch.review_.lines[i].line, std::get<Refused>(signed_).reason);
    }
    const EvmSigned& s = std::get<EvmSigned>(signed_);
    Json object = Json::parse(line.json);
    object["signed"] = "0x" + HexEncode(s.raw);
    object["hash"] = "0x" + HexEncode(s.hash);
    out += object.dump();
    out.push_back('\n');
  }
  return out;
}

std::string BatchReviewText(const BatchReview& review) {
  std::string out;
  for (const BatchLineReview& line : review.lines) {
    out += "第 " + std::to_string(line.line) + " 行（" + line.chain + "）\n";
    out += EvmReviewText(line.evm);
    out += "\n";
  }
  out += "合计（按资产和目的地址）：\n";
  for (const BatchTotal& t : review.totals) {
    out += "  " + t.asset + " → " + t.recipient + "：" + t.amount + "\n";
  }
  return out;
}

}  // namespace kestrune::signing
