#include "batch/batch_review_json.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "bitcoin/btc_address.h"

namespace kestrune::signing {
namespace {

using Json = nlohmann::ordered_json;

// The labels that start the terminal review's fee lines and its detail lines
// (nonce, blockhash, durable nonce, expiry, txid, lock time, calls, signers).
// The lines are taken from the family's review text by these, so that the
// window shows the terminal's very lines.
constexpr std::array<std::string_view, 2> kFeeLabels = {"手续费", "基本手续费："};
constexpr std::array<std::string_view, 9> kDetailLabels = {
    "nonce：",     "recent blockhash：",      "durable nonce 账户：", "过期时间：", "参考区块：",
    "交易 txid：", "锁定时间（nLockTime）：", "合约调用：",           "程序调用："};

bool StartsWithAny(std::string_view line, auto labels) {
  for (std::string_view label : labels) {
    if (line.starts_with(label)) return true;
  }
  return false;
}

// Puts the fee line and the detail lines of the terminal review into `out`.
void AddReviewLines(const BatchLineReview& line, Json& out) {
  const std::string text = BatchLineReviewText(line);
  std::string fee;
  Json detail = Json::array();
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view one = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (StartsWithAny(one, kFeeLabels) && fee.empty()) {
      fee = one;
    } else if (StartsWithAny(one, kDetailLabels)) {
      detail.push_back(std::string(one));
    }
  }
  out["fee"] = fee;
  out["detail"] = std::move(detail);
}

Json Recipient(const std::string& address, const std::string& amount, const std::string& raw,
               const std::string& asset, bool change) {
  return Json{{"address", address},
              {"amount", amount.empty() ? raw : amount},
              {"raw", raw},
              {"asset", asset},
              {"change", change}};
}

Json LineJson(const BatchLineReview& line) {
  Json out = {{"line", line.line}, {"chain", line.chain}};
  Json recipients = Json::array();
  const std::vector<std::string>* warnings = nullptr;
  switch (line.family) {
    case KeyFamily::kEvm: {
      const EvmReview& r = line.evm();
      out["family"] = "evm";
      out["network"] = (r.chainName.empty() ? std::string("未知") : r.chainName) + "（chain id " +
                       std::to_string(r.chainId) + "）";
      out["sender"] = r.sender;
      for (const EvmTransfer& t : r.transfers) {
        recipients.push_back(Recipient(t.recipient, t.amount, t.raw, t.asset, false));
      }
      warnings = &r.warnings;
      break;
    }
    case KeyFamily::kTron: {
      const TronReview& r = line.tron();
      out["family"] = "tron";
      out["network"] = "Tron";
      out["sender"] = r.sender;
      for (const TronTransfer& t : r.transfers) {
        recipients.push_back(Recipient(t.recipient, t.amount, t.raw, t.asset, false));
      }
      warnings = &r.warnings;
      break;
    }
    case KeyFamily::kSolana: {
      const SolanaReview& r = line.solana();
      out["family"] = "solana";
      out["network"] = "Solana";
      out["sender"] = r.feePayer;
      for (const SolanaTransfer& t : r.transfers) {
        recipients.push_back(Recipient(t.recipient, t.amount, t.raw, t.asset, false));
      }
      warnings = &r.warnings;
      break;
    }
    case KeyFamily::kBitcoin:
    case KeyFamily::kBitcoinTestnet: {
      const BtcReview& r = line.bitcoin();
      out["family"] = "bitcoin";
      out["network"] = std::string("比特币") + BtcNetworkName(r.network);
      std::string sender;
      std::vector<std::string> seen;
      for (const BtcReviewInput& in : r.inputs) {
        if (!in.ours || std::find(seen.begin(), seen.end(), in.address) != seen.end()) continue;
        seen.push_back(in.address);
        sender += (sender.empty() ? "" : ", ") + in.address;
      }
      out["sender"] = sender;
      for (const BtcReviewOutput& o : r.outputs) {
        recipients.push_back(
            Recipient(o.address, o.amount, std::to_string(o.sats), "BTC", o.change));
      }
      warnings = &r.warnings;
      break;
    }
  }
  out["recipients"] = std::move(recipients);
  AddReviewLines(line, out);
  out["warnings"] = *warnings;
  return out;
}

}  // namespace

std::string BatchReviewJson(const BatchReview& review) {
  Json lines = Json::array();
  Json all_warnings = Json::array();
  for (const BatchLineReview& line : review.lines) {
    Json one = LineJson(line);
    for (const auto& warning : one["warnings"]) {
      all_warnings.push_back("第 " + std::to_string(line.line) + " 行：" +
                             warning.get<std::string>());
    }
    lines.push_back(std::move(one));
  }
  Json totals = Json::array();
  for (const BatchTotal& t : review.totals) {
    totals.push_back({{"asset", t.asset}, {"recipient", t.recipient}, {"amount", t.amount}});
  }
  return Json{{"lines", std::move(lines)},
              {"totals", std::move(totals)},
              {"warnings", std::move(all_warnings)}}
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace kestrune::signing
