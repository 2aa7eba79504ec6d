/*
 * Turns a decoded Tron transaction into what a person must check before signing, then into text.
 * ReviewTronTransaction sorts it into a TRX transfer, a TRC-20 transfer read from the call data,
 * or a contract call it can't interpret, and collects warnings. TronReviewText only formats that
 * result, so a new check belongs in the first step to reach both the structure and the text.
 */
#include "tron/tron_review.h"

#include <algorithm>
#include <ctime>

#include "common/hex.h"
#include "shared/amount.h"
#include "tron/tron_address.h"

namespace kestrune::signing {

namespace {

// Less than this between timestamp and expiration will likely expire
// before the signed transaction is carried back and broadcast.
constexpr std::uint64_t kShortExpirationMs = std::uint64_t{10} * 60 * 1000;

// No leading zero bytes: 256 gives {1, 0}, and 0 gives an empty vector.
std::vector<std::uint8_t> BigEndian(std::uint64_t v) {
  std::vector<std::uint8_t> out;
  for (; v != 0; v >>= 8) out.insert(out.begin(), static_cast<std::uint8_t>(v & 0xFF));
  return out;
}

std::string Sun(std::uint64_t sun) { return DecimalOf(BigEndian(sun)); }
std::string Trx(std::uint64_t sun) { return UnitsOf(BigEndian(sun), kTronDecimals); }

// "2027-01-02 16:53:20 UTC" for milliseconds since 1970.
std::string UtcText(std::uint64_t ms) {
  // gmtime_r works in whole seconds, so the milliseconds are dropped.
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  if (!gmtime_r(&seconds, &tm)) return std::to_string(ms) + " ms";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
  return text;
}

// TRC-20 transfer(address,uint256): the selector 0xa9059cbb, then the
// recipient (20 bytes, left-padded to 32) and the amount, nothing more.
bool ReadTrc20Transfer(const std::vector<std::uint8_t>& data, TronAddress& recipient,
                       std::vector<std::uint8_t>& amount) {
  static constexpr std::uint8_t kSelector[] = {0xa9, 0x05, 0x9c, 0xbb};
  if (data.size() != 4 + 32 + 32 || !std::equal(kSelector, kSelector + 4, data.begin())) {
    return false;
  }
  // Padding that isn't zero means the call isn't the plain form, so it falls back to the
  // contract-call warning and isn't shown as a transfer.
  if (!std::all_of(data.begin() + 4, data.begin() + 16, [](std::uint8_t b) { return b == 0; })) {
    return false;
  }
  recipient[0] = 0x41;
  std::copy(data.begin() + 16, data.begin() + 36, recipient.begin() + 1);
  // Drops leading zeros, as BigEndian does: 25000000 leaves 01 7d 78 40, and an amount of 0
  // becomes empty.
  auto first = std::find_if(data.begin() + 36, data.end(), [](std::uint8_t b) { return b != 0; });
  amount.assign(first, data.end());
  return true;
}

}  // namespace

TronReview ReviewTronTransaction(const TronTransaction& tx) {
  TronReview r;
  r.sender = TronAddressText(tx.owner);
  r.txId = HexEncode(tx.txId);
  r.feeLimit = Trx(tx.feeLimit);
  r.feeLimitSun = Sun(tx.feeLimit);
  r.expiration = tx.expiration;
  r.timestamp = tx.timestamp;
  r.refBlock = HexEncode(tx.refBlockBytes) + " / " + HexEncode(tx.refBlockHash);
  if (tx.type == TronContractType::kTransfer) {
    r.transfers.push_back({"TRX", TronAddressText(tx.to), Trx(tx.amount), Sun(tx.amount)});
  } else {
    const std::string contract = TronAddressText(tx.to);
    TronAddress recipient{};
    std::vector<std::uint8_t> amount;
    if (ReadTrc20Transfer(tx.callData, recipient, amount)) {
      // The empty amount tells TronReviewText to print raw in the token's smallest unit, since the
      // decimals aren't in the transaction.
      r.transfers.push_back(
          {"TRC-20 " + contract, TronAddressText(recipient), "", DecimalOf(amount)});
    } else {
      r.contractCall = true;
      r.contract = contract;
      r.dataSize = tx.callData.size();
      r.warnings.push_back("合约调用，不是可识别的转账：离线无法核对其效果");
    }
    // TRX sent along with the call goes to the contract.
    if (tx.amount != 0) {
      r.transfers.push_back({"TRX", contract, Trx(tx.amount), Sun(tx.amount)});
    }
  }
  // The limit is added to the timestamp, not the timestamp taken from the expiration: with an
  // expiration 1 ms before the timestamp, the unsigned difference would wrap to a huge number and
  // no warning would appear.
  if (tx.expiration < tx.timestamp + kShortExpirationMs) {
    r.warnings.push_back("过期时间距交易时间戳不到 10 分钟，签名后可能来不及广播");
  }
  if (tx.permissionId != 0) {
    r.warnings.push_back("使用权限 ID " + std::to_string(tx.permissionId) +
                         "（不是所有者权限），需要该权限的签名");
  }
  if (!tx.memo.empty()) {
    r.warnings.push_back("交易带有 " + std::to_string(tx.memo.size()) + " 字节的备注数据");
  }
  return r;
}

std::string TronReviewText(const TronReview& r) {
  std::string out;
  out += "链：Tron，txID " + r.txId + "\n";
  out += "发送方：" + r.sender + "\n";
  for (const TronTransfer& t : r.transfers) {
    out += "接收方：" + t.recipient + "  ";
    if (t.amount.empty()) {
      out += t.raw + "（" + t.asset + " 代币最小单位）\n";
    } else {
      out += t.amount + " " + t.asset + "（" + t.raw + " sun）\n";
    }
  }
  if (r.contractCall) {
    out += "合约调用：" + r.contract + "，数据 " + std::to_string(r.dataSize) + " 字节\n";
  }
  out += "手续费上限：" + r.feeLimit + " TRX（" + r.feeLimitSun + " sun）\n";
  out += "过期时间：" + UtcText(r.expiration) + "（时间戳 " + UtcText(r.timestamp) + "）\n";
  out += "参考区块：" + r.refBlock + "\n";
  for (const std::string& w : r.warnings) out += "警告：" + w + "\n";
  return out;
}

}  // namespace kestrune::signing
