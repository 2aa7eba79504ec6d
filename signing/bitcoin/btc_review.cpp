/*
 * Checks a decoded PSBT, then turns it into the figures and warnings an operator reads before
 * signing. ReviewPsbt first ties each input's stated previous output to the txid and index being
 * spent, then sums the inputs and outputs and takes the fee as the difference; the first failed
 * check ends the review with a refusal. PsbtSpentOutput picks the output whose value and script
 * are used, and the signer calls it too, so both work from the same amount. BtcReviewText only
 * formats a finished review and checks nothing again.
 */
#include "bitcoin/btc_review.h"

#include <algorithm>

#include "common/hex.h"
#include "shared/amount.h"

namespace kestrune::signing {

namespace {

constexpr std::uint64_t kMaxMoney = 2'100'000'000'000'000;  // 21 million BTC in satoshis
constexpr std::uint32_t kSighashAll = 1;

// Inputs are counted from 1 for the reader: index 0 is shown as 输入 1.
std::string InputName(std::size_t i) { return "输入 " + std::to_string(i + 1); }

std::string ScriptText(const BtcBytes& script, BtcNetwork network) {
  if (auto address = BtcAddressOfScript(script, network)) return *address;
  if (!script.empty() && script[0] == 0x6A) return "OP_RETURN 数据（" + HexEncode(script) + "）";
  return "无地址的脚本（" + HexEncode(script) + "）";
}

}  // namespace

// Strips the low byte each round and puts it in front, giving the shortest big-endian form: 256
// becomes 01 00, and 0 becomes no bytes. The 8 is the number of decimals, as 1 BTC is 100,000,000
// satoshis.
std::string BtcOfSats(std::uint64_t sats) {
  std::vector<std::uint8_t> bigEndian;
  for (; sats != 0; sats >>= 8) bigEndian.insert(bigEndian.begin(), sats & 0xFF);
  return UnitsOf(bigEndian, 8);
}

// When both forms are present witness_utxo wins without a comparison here; ReviewPsbt is what
// refuses a PSBT where they differ. The index i must be valid for both psbt.inputs and the
// unsigned transaction's inputs, which run in parallel.
std::optional<BtcTxOut> PsbtSpentOutput(const Psbt& psbt, std::size_t i) {
  const PsbtInput& in = psbt.inputs[i];
  if (in.witnessUtxo) return in.witnessUtxo;
  const std::uint32_t index = psbt.unsignedTx.inputs[i].prevIndex;
  if (in.nonWitnessUtxo && index < in.nonWitnessUtxo->outputs.size()) {
    return in.nonWitnessUtxo->outputs[index];
  }
  return std::nullopt;
}

Outcome<BtcReview> ReviewPsbt(const Psbt& psbt, BtcNetwork network, const BtcOwnAddress& ours) {
  BtcReview review;
  review.network = network;
  review.txid = BtcTxidText(BtcTxid(psbt.unsignedTx));
  review.lockTime = psbt.unsignedTx.lockTime;
  std::uint64_t in = 0, out = 0;
  for (std::size_t i = 0; i < psbt.inputs.size(); ++i) {
    const PsbtInput& input = psbt.inputs[i];
    const BtcTxIn& txIn = psbt.unsignedTx.inputs[i];
    if (input.nonWitnessUtxo) {
      // A txid commits to the outputs of its transaction, amounts included, so a match proves that
      // the amount read from it belongs to the outpoint being spent.
      if (BtcTxid(*input.nonWitnessUtxo) != txIn.prevTxid) {
        return Refused{InputName(i) + "的 non_witness_utxo 与其前一笔交易的 txid 不符"};
      }
      // Must come before the comparison below, which indexes outputs with prevIndex unchecked.
      if (txIn.prevIndex >= input.nonWitnessUtxo->outputs.size()) {
        return Refused{InputName(i) + "的 non_witness_utxo 中没有第 " +
                       std::to_string(txIn.prevIndex) + " 个输出"};
      }
      if (input.witnessUtxo &&
          !(input.nonWitnessUtxo->outputs[txIn.prevIndex] == *input.witnessUtxo)) {
        return Refused{InputName(i) + "的 witness_utxo 与 non_witness_utxo 中的输出不符"};
      }
    }
    // An absent sighash type passes, because the signer uses SIGHASH_ALL in any case. The test
    // covers other holders' inputs as well as the wallet's own.
    if (input.sighashType && *input.sighashType != kSighashAll) {
      return Refused{InputName(i) + "要求 sighash 类型 " + std::to_string(*input.sighashType) +
                     "，只签 SIGHASH_ALL"};
    }
    const auto spent = PsbtSpentOutput(psbt, i);
    // A bad index was refused above, so nothing here means that neither UTXO was given.
    if (!spent) {
      return Refused{InputName(i) +
                     "既无 witness_utxo 也无 non_witness_utxo，金额未知，无法核对手续费"};
    }
    // The value is tested before it is added, and the sum straight after, so the sum stays at or
    // below twice the limit, 4.2e15, and cannot wrap 64 bits. The condition itself updates the
    // running total.
    if (spent->value > kMaxMoney || (in += spent->value) > kMaxMoney) {
      return Refused{InputName(i) + "的金额超过 2100 万 BTC"};
    }
    BtcReviewInput r;
    r.outpoint = BtcTxidText(txIn.prevTxid) + ":" + std::to_string(txIn.prevIndex);
    r.address = ScriptText(spent->script, network);
    r.sats = spent->value;
    r.amount = BtcOfSats(spent->value);
    // The script must be P2WPKH as well as known to the wallet, since that is the one kind the
    // signer can sign; an own address of another kind is not marked.
    r.ours = P2wpkhKeyHash(spent->script) && ours(r.address);
    r.witnessOnly = !input.nonWitnessUtxo;
    r.final = input.final();
    if (r.ours && r.witnessOnly && !r.final) {
      review.warnings.push_back(InputName(i) +
                                "只有 witness_utxo：签名承诺该金额（BIP "
                                "143），金额不实则签名无效；但未能用前一笔交易核对，"
                                "不要为同一笔资金签两份金额不同的 PSBT");
    }
    if (!r.ours && !r.final) {
      review.warnings.push_back(InputName(i) + "（" + r.address +
                                "）不是本钱包的地址，不签名，需由其持有人签名");
    }
    review.inputs.push_back(std::move(r));
  }
  for (const BtcTxOut& o : psbt.unsignedTx.outputs) {
    if (o.value > kMaxMoney || (out += o.value) > kMaxMoney) {
      return Refused{"输出金额超过 2100 万 BTC"};
    }
    BtcReviewOutput r;
    r.address = ScriptText(o.script, network);
    r.sats = o.value;
    r.amount = BtcOfSats(o.value);
    // The script must have an address before ours is asked, so a description of a script is not
    // looked up as if it were one. Unlike for inputs, any address kind can count as change.
    r.change = BtcAddressOfScript(o.script, network) && ours(r.address);
    review.outputs.push_back(std::move(r));
  }
  // Must precede the subtraction: the totals are unsigned, and a negative fee would wrap to a huge
  // one.
  if (out > in) {
    return Refused{"输出合计 " + BtcOfSats(out) + " BTC 多于输入合计 " + BtcOfSats(in) + " BTC"};
  }
  review.feeSats = in - out;
  review.fee = BtcOfSats(review.feeSats);
  if (psbt.proprietaryPairs != 0) {
    review.warnings.push_back("带有 " + std::to_string(psbt.proprietaryPairs) +
                              " 个专有字段（proprietary），原样保留，未解读");
  }
  return review;
}

std::string BtcReviewText(const BtcReview& r) {
  std::string out = "链：比特币" + std::string(BtcNetworkName(r.network)) + "（PSBT）\n";
  out += "交易 txid：" + r.txid + "\n";
  for (std::size_t i = 0; i < r.inputs.size(); ++i) {
    const BtcReviewInput& in = r.inputs[i];
    // Final is tested before ours, as in SignPsbt: an own input that is already final is kept, not
    // signed again.
    out += "输入 " + std::to_string(i + 1) + "：" + in.address + "  " + in.amount + " BTC（" +
           std::to_string(in.sats) + " sats）" +
           (in.final  ? "，已完成，保持原样"
            : in.ours ? "，本钱包，签名"
                      : "，非本钱包，不签名") +
           "\n";
  }
  for (std::size_t i = 0; i < r.outputs.size(); ++i) {
    const BtcReviewOutput& o = r.outputs[i];
    out += "输出 " + std::to_string(i + 1) + "：" + o.address + "  " + o.amount + " BTC（" +
           std::to_string(o.sats) + " sats）" + (o.change ? "，找零（本钱包地址）" : "") + "\n";
  }
  out += "手续费：" + r.fee + " BTC（" + std::to_string(r.feeSats) + " sats）\n";
  if (r.lockTime != 0) out += "锁定时间（nLockTime）：" + std::to_string(r.lockTime) + "\n";
  for (const std::string& w : r.warnings) out += "警告：" + w + "\n";
  return out;
}

}  // namespace kestrune::signing
