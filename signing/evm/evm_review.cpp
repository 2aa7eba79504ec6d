/*
 * Turns a decoded transaction into an EvmReview and prints that as text. The review step sorts the
 * effects into native transfers, token transfers and contract calls, and one transaction can yield
 * more than one of these. The text step works from the review alone, so whatever the operator
 * should see has to be stored there first.
 */
#include "evm/evm_review.h"

#include <algorithm>

#include "evm/evm_chains.h"
#include "shared/amount.h"

namespace kestrune::signing {

namespace {

constexpr std::uint8_t kTransferSelector[4] = {0xa9, 0x05, 0x9c, 0xbb};

// Whether data is transfer(address,uint256) with a clean address word.
bool IsErc20Transfer(const std::vector<std::uint8_t>& data) {
  if (data.size() != 4 + 64 || !std::equal(data.begin(), data.begin() + 4, kTransferSelector)) {
    return false;
  }
  // Bytes 4 to 15 pad the 20-byte address to a 32-byte word. If one is not zero, the data is
  // reported as a contract call instead.
  return std::all_of(data.begin() + 4, data.begin() + 16, [](std::uint8_t b) { return b == 0; });
}

const char* FormName(EvmTxKind kind) {
  switch (kind) {
    case EvmTxKind::kLegacy:
      return "旧式（EIP-155）";
    case EvmTxKind::kAccessList:
      return "EIP-2930";
    case EvmTxKind::kDynamicFee:
      return "EIP-1559";
  }
  return "";
}

}  // namespace

EvmReview ReviewEvmTransaction(const EvmTransaction& tx, const EvmAddress& sender) {
  EvmReview r;
  const EvmChainInfo chain = EvmChainOf(tx.chainId);
  r.form = FormName(tx.kind);
  r.chainId = tx.chainId;
  r.chainName = chain.name;
  r.unit = chain.unit;
  r.sender = EvmAddressText(sender);
  r.nonce = tx.nonce;
  r.gasLimit = DecimalOf(tx.gasLimit);
  r.maxFeePerGas = DecimalOf(tx.maxFeePerGas);
  // A ceiling, not the expected cost: 21000 gas at 2000000000 wei is 42000000000000 wei.
  const auto fee = Multiply(tx.gasLimit, tx.maxFeePerGas);
  r.feeRaw = DecimalOf(fee);
  r.fee = UnitsOf(fee, kEvmNativeDecimals);

  // The transaction reader refuses leading zeros, so a zero value is always the empty string.
  const bool hasValue = !tx.value.empty();
  // A send of zero with no data is still listed, so its recipient is shown; a zero value beside
  // call data is not.
  if (tx.to && (hasValue || tx.data.empty())) {
    r.transfers.push_back({std::string(chain.unit), EvmAddressText(*tx.to),
                           UnitsOf(tx.value, kEvmNativeDecimals), DecimalOf(tx.value)});
  }
  if (tx.to && IsErc20Transfer(tx.data)) {
    EvmAddress recipient;
    // After the selector (4 bytes) and padding (12), the recipient fills bytes 16 to 35 and the
    // amount bytes 36 to 67.
    std::copy(tx.data.begin() + 16, tx.data.begin() + 36, recipient.begin());
    const std::span<const std::uint8_t> amount(tx.data.data() + 36, 32);
    r.transfers.push_back(
        {"ERC-20 " + EvmAddressText(*tx.to), EvmAddressText(recipient), "", DecimalOf(amount)});
  } else if (!tx.to || !tx.data.empty()) {
    // A contract creation gets here even with no data. Value sent with a call is already listed
    // above; value sent with a creation is listed below.
    r.contractCall = true;
    r.contract = tx.to ? EvmAddressText(*tx.to) : "";
    r.dataSize = tx.data.size();
    r.warnings.push_back(tx.to ? "合约调用，不是可识别的转账：离线无法核对其效果"
                               : "创建合约，不是转账：离线无法核对其效果");
  }
  if (!tx.to && hasValue) {
    r.transfers.push_back({std::string(chain.unit), "（新建合约）",
                           UnitsOf(tx.value, kEvmNativeDecimals), DecimalOf(tx.value)});
  }
  if (chain.name.empty()) r.warnings.push_back("未知的链 ID " + std::to_string(tx.chainId));
  return r;
}

std::string EvmReviewText(const EvmReview& r) {
  std::string out;
  out += "链：" + (r.chainName.empty() ? std::string("未知") : r.chainName) + "（chain id " +
         std::to_string(r.chainId) + "），" + r.form + "\n";
  out += "发送方：" + r.sender + "\n";
  for (const EvmTransfer& t : r.transfers) {
    out += "接收方：" + t.recipient + "  ";
    // An empty amount marks a token transfer, for which only the raw integer can be shown.
    if (t.amount.empty()) {
      out += t.raw + "（" + t.asset + " 代币最小单位）\n";
    } else {
      out += t.amount + " " + t.asset + "（" + t.raw + " wei）\n";
    }
  }
  if (r.contractCall) {
    out += "合约调用：" + (r.contract.empty() ? std::string("（创建合约）") : r.contract) +
           "，数据 " + std::to_string(r.dataSize) + " 字节\n";
  }
  out += "手续费上限：" + r.fee + " " + r.unit + "（gas 上限 " + r.gasLimit + " × 每 gas 最高 " +
         r.maxFeePerGas + " wei = " + r.feeRaw + " wei）\n";
  out += "nonce：" + std::to_string(r.nonce) + "\n";
  for (const std::string& w : r.warnings) out += "警告：" + w + "\n";
  return out;
}

}  // namespace kestrune::signing
