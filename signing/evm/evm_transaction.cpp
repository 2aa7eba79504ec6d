/*
 * Reads an unsigned legacy, EIP-2930 or EIP-1559 transaction strictly and computes the digest to
 * sign. The first byte picks the form, and ReadFields then checks each field against that form's
 * layout. The result keeps the input bytes for the digest and the encoded fields for the signer,
 * beside the decoded values used for review, so nothing has to be encoded again.
 */
#include "evm/evm_transaction.h"

#include "common/hex.h"
#include "common/keccak256.h"
#include "evm/rlp.h"

namespace kestrune::signing {

namespace {

// Chain ids and nonces above this are refused: the legacy v value
// (2·id + 36) must fit 64 bits, and no real chain or account comes near.
constexpr std::uint64_t kMaxId = std::uint64_t{1} << 62;

Refused Field(const char* name, const char* what) {
  return Refused{std::string("交易字段 ") + name + " " + what};
}

// Reads an RLP integer field: a string of at most maxBytes, no leading zero.
std::optional<Refused> Integer(const RlpItem& item, const char* name, std::size_t maxBytes,
                               std::vector<std::uint8_t>& out) {
  if (item.isList) return Field(name, "应为整数");
  if (item.payload.size() > maxBytes) return Field(name, "超出范围");
  // Zero must be the empty string: a single 0x00 byte is refused, so each number has one accepted
  // encoding.
  if (!item.payload.empty() && item.payload[0] == 0) return Field(name, "有前导零");
  out.assign(item.payload.begin(), item.payload.end());
  return std::nullopt;
}

std::optional<Refused> SmallInteger(const RlpItem& item, const char* name, std::uint64_t& out) {
  std::vector<std::uint8_t> bytes;
  if (auto refused = Integer(item, name, 8, bytes)) return refused;
  out = 0;
  // Big-endian: 01 00 gives 256. The limit of 8 bytes above keeps the shifts from losing bits.
  for (const std::uint8_t b : bytes) out = out << 8 | b;
  if (out > kMaxId) return Field(name, "超出范围");
  return std::nullopt;
}

std::optional<Refused> Recipient(const RlpItem& item, std::optional<EvmAddress>& out) {
  // An empty string is allowed and means contract creation, left as an empty optional; any other
  // length than 20 is refused.
  if (item.isList || (item.payload.size() != 20 && !item.payload.empty())) {
    return Field("to", "应为 20 字节地址或空");
  }
  if (item.payload.empty()) {
    out.reset();
  } else {
    out.emplace();
    std::copy(item.payload.begin(), item.payload.end(), out->begin());
  }
  return std::nullopt;
}

// An access list: [[address (20 bytes), [storage key (32 bytes)...]]...].
std::optional<Refused> AccessList(const RlpItem& item, std::size_t& entries) {
  auto list = ReadRlpList(item);
  if (IsRefused(list)) return Field("accessList", "应为列表");
  for (const RlpItem& entry : std::get<std::vector<RlpItem>>(list)) {
    auto pair = ReadRlpList(entry);
    if (IsRefused(pair)) return Field("accessList", "的条目无效");
    const auto& parts = std::get<std::vector<RlpItem>>(pair);
    // The count is tested first, so parts[0] and parts[1] exist when they are used.
    if (parts.size() != 2 || parts[0].isList || parts[0].payload.size() != 20) {
      return Field("accessList", "的条目无效");
    }
    auto keys = ReadRlpList(parts[1]);
    if (IsRefused(keys)) return Field("accessList", "的存储键无效");
    for (const RlpItem& key : std::get<std::vector<RlpItem>>(keys)) {
      if (key.isList || key.payload.size() != 32) return Field("accessList", "的存储键无效");
    }
  }
  // Counts addresses, not storage keys.
  entries = std::get<std::vector<RlpItem>>(list).size();
  return std::nullopt;
}

// The field layout of each form, after its chain id where it leads.
Outcome<EvmTransaction> ReadFields(EvmTxKind kind, ByteView body, ByteView whole) {
  auto top = ReadRlpWhole(body);
  if (IsRefused(top)) return std::get<Refused>(top);
  auto listed = ReadRlpList(std::get<RlpItem>(top));
  if (IsRefused(listed)) return std::get<Refused>(listed);
  const auto& f = std::get<std::vector<RlpItem>>(listed);

  EvmTransaction tx;
  tx.kind = kind;
  // Keeps the type byte too, because the digest of a typed transaction covers it.
  tx.unsignedBytes.assign(whole.begin(), whole.end());
  std::optional<Refused> refused;
  std::size_t kept = 0;
  if (kind == EvmTxKind::kLegacy) {
    // [nonce, gasPrice, gasLimit, to, value, data, chainId, 0, 0]
    if (f.size() == 6) return Refused{"旧式交易没有链 ID（EIP-155），可在任何链上重放，拒绝签名"};
    // A signed legacy transaction also has nine fields, with v, r and s in the last three, so the
    // count cannot tell the two apart; the test for two empty last fields does.
    if (f.size() != 9) return Refused{"旧式交易的字段数不对"};
    // Each reader returns nothing on success, so the chain goes on until the first refusal, which
    // stays in refused and is returned after both branches.
    if (!(refused = SmallInteger(f[0], "nonce", tx.nonce)) &&
        !(refused = Integer(f[1], "gasPrice", 32, tx.maxFeePerGas)) &&
        !(refused = Integer(f[2], "gasLimit", 32, tx.gasLimit)) &&
        !(refused = Recipient(f[3], tx.to)) && !(refused = Integer(f[4], "value", 32, tx.value)) &&
        !(refused = SmallInteger(f[6], "chainId", tx.chainId))) {
      if (f[5].isList) refused = Field("data", "应为字节串");
      if (f[7].isList || !f[7].payload.empty() || f[8].isList || !f[8].payload.empty()) {
        refused = Refused{"旧式交易已带签名，或不是未签名的 EIP-155 格式"};
      }
    }
    tx.data.assign(f[5].payload.begin(), f[5].payload.end());
    // The chain id and the two empty fields are hashed but not kept: in the signed form v, r and s
    // take their place.
    kept = 6;
  } else {
    const bool dynamic = kind == EvmTxKind::kDynamicFee;
    // A signed typed transaction has three more fields, 12 or 11, and is refused here.
    if (f.size() != (dynamic ? 9u : 8u)) return Refused{"交易的字段数不对（可能已签名）"};
    // Checked and then dropped, as the fee ceiling does not depend on it; its encoding still
    // reaches the signed transaction through keptFields.
    std::vector<std::uint8_t> priority;
    // The extra fee field moves the rest by one: to, value, data and access list are at 5 to 8 for
    // EIP-1559 and at 4 to 7 for EIP-2930.
    const std::size_t g = dynamic ? 4 : 3;  // index of gasLimit
    // The single gas price of EIP-2930 goes into maxFeePerGas, as in the legacy form, so later
    // code can work out the fee ceiling in one way.
    if (!(refused = SmallInteger(f[0], "chainId", tx.chainId)) &&
        !(refused = SmallInteger(f[1], "nonce", tx.nonce)) &&
        !(refused = dynamic ? Integer(f[2], "maxPriorityFeePerGas", 32, priority)
                            : Integer(f[2], "gasPrice", 32, tx.maxFeePerGas)) &&
        !(refused = dynamic ? Integer(f[3], "maxFeePerGas", 32, tx.maxFeePerGas) : std::nullopt) &&
        !(refused = Integer(f[g], "gasLimit", 32, tx.gasLimit)) &&
        !(refused = Recipient(f[g + 1], tx.to)) &&
        !(refused = Integer(f[g + 2], "value", 32, tx.value)) &&
        !(refused = AccessList(f[g + 4], tx.accessListEntries))) {
      if (f[g + 3].isList) refused = Field("data", "应为字节串");
    }
    tx.data.assign(f[g + 3].payload.begin(), f[g + 3].payload.end());
    kept = f.size();
  }
  if (refused) return *refused;
  if (tx.chainId == 0) return Field("chainId", "不能为 0");
  for (std::size_t i = 0; i < kept; ++i) {
    // Copies the encodings as read, so the signed transaction holds the same field bytes that were
    // hashed.
    tx.keptFields.insert(tx.keptFields.end(), f[i].encoded.begin(), f[i].encoded.end());
  }
  return tx;
}

}  // namespace

Outcome<EvmTransaction> ReadEvmTransaction(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return Refused{"交易为空"};
  const std::uint8_t first = bytes[0];
  // An RLP list starts at 0xc0 or above, while the type bytes taken below are 0x01 and 0x02, so
  // one byte is enough to choose.
  if (first >= 0xc0) return ReadFields(EvmTxKind::kLegacy, bytes, bytes);
  if (first == 0x01) return ReadFields(EvmTxKind::kAccessList, bytes.subspan(1), bytes);
  if (first == 0x02) return ReadFields(EvmTxKind::kDynamicFee, bytes.subspan(1), bytes);
  return Refused{"不支持的交易类型 0x" + HexEncode(bytes.first(1)) +
                 "（支持 EIP-1559、EIP-2930 和带链 ID 的旧式交易）"};
}

Outcome<EvmTransaction> ReadEvmTransactionHex(std::string_view text) {
  if (!text.starts_with("0x")) return Refused{"交易应为 0x 开头的十六进制文本"};
  const auto bytes = HexDecode(text.substr(2));
  if (!bytes) return Refused{"交易应为 0x 开头的十六进制文本"};
  // The decoded bytes live only until this returns; ReadFields copies what the transaction keeps.
  return ReadEvmTransaction(*bytes);
}

std::array<std::uint8_t, 32> EvmSigningDigest(const EvmTransaction& tx) {
  // For a legacy transaction these bytes already end with the chain id and two empty fields, which
  // is the list EIP-155 signs.
  return Keccak256(tx.unsignedBytes);
}

}  // namespace kestrune::signing
