/*
 * Decodes a transaction strictly from its protobuf bytes, one nesting level at a time.
 * ReadTronTransaction walks the outer message and passes the contract's bytes to ReadContract,
 * which passes the parameter to ReadParameter, which picks ReadTransfer or ReadTrigger. They all
 * fill the same TronTransaction, and a failure at one level fails the whole read, so a half-filled
 * result is not returned. Each level loops over Fields and must ask ok() after the loop.
 */
#include "tron/tron_transaction.h"

#include <algorithm>
#include <bitset>

#include "common/sha256.h"
#include "tron/protobuf_reader.h"

namespace kestrune::signing {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Walks a message's fields, refusing a field number met twice (protobuf
// would merge or take the last, which a review of the first would hide).
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> message) : reader_(message) {}
  // False means the end of the message, malformed input or a repeated field alike, so the loop's
  // end alone proves nothing; ok() tells a full read from the other two.
  bool Next(ProtobufField& field) {
    if (!reader_.Next(field)) return false;
    // Numbers of 64 and above are not tracked for repeats. The readers below refuse them as
    // unknown at first sight, since the highest number they accept is 18; a reader that accepts a
    // higher one than 63 needs a larger bitset.
    if (field.number < seen_.size()) {
      if (seen_[field.number]) {
        duplicate_ = true;
        return false;
      }
      seen_[field.number] = true;
    }
    return true;
  }
  bool ok() const { return reader_.ok() && !duplicate_; }

 private:
  ProtobufReader reader_;
  std::bitset<64> seen_;
  bool duplicate_ = false;
};

bool Int64(const ProtobufField& f, std::uint64_t& out) {
  // A negative int64 is a varint with its top bit set.
  if (f.lengthDelimited || f.varint > static_cast<std::uint64_t>(INT64_MAX)) return false;
  out = f.varint;
  return true;
}

bool BytesOf(const ProtobufField& f, Bytes& out) {
  if (!f.lengthDelimited) return false;
  out.assign(f.bytes.begin(), f.bytes.end());
  return true;
}

bool AddressOf(const ProtobufField& f, TronAddress& out) {
  // The size is tested before the first byte is read, so an empty field is refused without
  // indexing into it.
  if (!f.lengthDelimited || f.bytes.size() != out.size() || f.bytes[0] != 0x41) return false;
  std::copy(f.bytes.begin(), f.bytes.end(), out.begin());
  return true;
}

const char kMalformed[] =
    "raw_data_hex 不是有效的 Tron 交易（protobuf 格式错误、字段重复或有未知字段）";

// TransferContract: owner_address = 1, to_address = 2, amount = 3.
bool ReadTransfer(std::span<const std::uint8_t> value, TronTransaction& tx) {
  Fields fields(value);
  ProtobufField f;
  // These record that each address was present. Without them a message lacking one would pass with
  // the all-zero default in tx; a missing amount needs no flag, because protobuf omits zero and
  // the default is zero.
  bool owner = false, to = false;
  while (fields.Next(f)) {
    bool good = false;
    switch (f.number) {
      case 1:
        good = owner = AddressOf(f, tx.owner);
        break;
      case 2:
        good = to = AddressOf(f, tx.to);
        break;
      case 3:
        good = Int64(f, tx.amount);
        break;
      default:
        break;
    }
    // Covers both a known field with a bad value and an unknown number, which reaches default with
    // good still false.
    if (!good) return false;
  }
  return fields.ok() && owner && to;
}

// TriggerSmartContract: owner_address = 1, contract_address = 2,
// call_value = 3, data = 4, call_token_value = 5, token_id = 6.
bool ReadTrigger(std::span<const std::uint8_t> value, TronTransaction& tx) {
  Fields fields(value);
  ProtobufField f;
  bool owner = false, contract = false;
  // Kept local because they are tested and then dropped: an explicit zero passes, and a value
  // other than zero refuses the call.
  std::uint64_t tokenValue = 0, tokenId = 0;
  while (fields.Next(f)) {
    bool good = false;
    switch (f.number) {
      case 1:
        good = owner = AddressOf(f, tx.owner);
        break;
      case 2:
        good = contract = AddressOf(f, tx.to);
        break;
      case 3:
        good = Int64(f, tx.amount);
        break;
      case 4:
        good = BytesOf(f, tx.callData);
        break;
      case 5:
        good = Int64(f, tokenValue);
        break;
      case 6:
        good = Int64(f, tokenId);
        break;
      default:
        break;
    }
    if (!good) return false;
  }
  // A TRC-10 token sent along would move value the review does not show.
  return fields.ok() && owner && contract && tokenValue == 0 && tokenId == 0;
}

// google.protobuf.Any: type_url = 1, value = 2.
bool ReadParameter(std::span<const std::uint8_t> any, TronTransaction& tx) {
  Fields fields(any);
  ProtobufField f;
  std::string typeUrl;
  std::span<const std::uint8_t> value;
  bool hasUrl = false;
  while (fields.Next(f)) {
    if (!f.lengthDelimited || (f.number != 1 && f.number != 2)) return false;
    if (f.number == 1) {
      typeUrl.assign(f.bytes.begin(), f.bytes.end());
      hasUrl = true;
    } else {
      value = f.bytes;
    }
  }
  // Compared after the loop because type_url and value may come in either order. An absent value
  // leaves an empty span, which the next reader refuses for want of addresses.
  if (!fields.ok() || !hasUrl || typeUrl != TronTypeUrl(tx.type)) return false;
  return tx.type == TronContractType::kTransfer ? ReadTransfer(value, tx) : ReadTrigger(value, tx);
}

// Transaction.Contract: type = 1, parameter = 2, Permission_id = 5.
bool ReadContract(std::span<const std::uint8_t> contract, TronTransaction& tx) {
  Fields fields(contract);
  ProtobufField f;
  // Zero matches neither accepted contract type, so a contract without a type field is refused by
  // the test below.
  std::uint64_t type = 0;
  std::span<const std::uint8_t> parameter;
  bool hasParameter = false;
  while (fields.Next(f)) {
    if (f.number == 1 && !f.lengthDelimited) {
      type = f.varint;
    } else if (f.number == 2 && f.lengthDelimited) {
      parameter = f.bytes;
      hasParameter = true;
    } else if (f.number == 5 && !f.lengthDelimited && f.varint <= INT32_MAX) {
      tx.permissionId = f.varint;
    } else {
      return false;
    }
  }
  if (!fields.ok() || !hasParameter) return false;
  // Compared at the full 64 bits before the cast. A type of 2^32 + 1 is therefore refused and
  // cannot be narrowed to 1, a transfer.
  if (type != static_cast<std::uint64_t>(TronContractType::kTransfer) &&
      type != static_cast<std::uint64_t>(TronContractType::kTriggerSmartContract)) {
    return false;
  }
  // Must be set before ReadParameter, which uses tx.type both to choose the expected type_url and
  // to choose the reader for the value.
  tx.type = static_cast<TronContractType>(type);
  return ReadParameter(parameter, tx);
}

}  // namespace

std::string TronTypeUrl(TronContractType type) {
  return type == TronContractType::kTransfer ? "type.googleapis.com/protocol.TransferContract"
                                             : "type.googleapis.com/protocol.TriggerSmartContract";
}

Outcome<TronTransaction> ReadTronTransaction(std::span<const std::uint8_t> raw) {
  TronTransaction tx;
  // The bytes are kept and hashed exactly as given, not re-encoded from the decoded fields, so the
  // digest does not depend on how this reader understood them.
  tx.raw.assign(raw.begin(), raw.end());
  tx.txId = Sha256(raw);
  // Transaction.raw: ref_block_bytes = 1, ref_block_num = 3,
  // ref_block_hash = 4, expiration = 8, data = 10, contract = 11,
  // timestamp = 14, fee_limit = 18. auths (9) and scripts (12) are not
  // read: nothing in the review would show them.
  Fields fields(raw);
  ProtobufField f;
  std::span<const std::uint8_t> contract;
  bool hasContract = false;
  while (fields.Next(f)) {
    bool good = false;
    switch (f.number) {
      case 1:
        good = BytesOf(f, tx.refBlockBytes);
        break;
      case 3:
        good = Int64(f, tx.refBlockNum);
        break;
      case 4:
        good = BytesOf(f, tx.refBlockHash);
        break;
      case 8:
        good = Int64(f, tx.expiration);
        break;
      case 10:
        good = BytesOf(f, tx.memo);
        break;
      case 11:
        // contract is repeated; a second one is refused as a field met twice.
        good = f.lengthDelimited;
        contract = f.bytes;
        hasContract = true;
        break;
      case 14:
        good = Int64(f, tx.timestamp);
        break;
      case 18:
        good = Int64(f, tx.feeLimit);
        break;
      default:
        break;
    }
    if (!good) return Refused{kMalformed};
  }
  // Reached when Next stopped, which may be at a broken or repeated field, so this comes before
  // anything relies on the fields.
  if (!fields.ok()) return Refused{kMalformed};
  if (!hasContract) return Refused{"Tron 交易中没有合约（contract）"};
  // Read once the outer message is known to be well formed, so that this refusal speaks of the
  // contract alone.
  if (!ReadContract(contract, tx)) {
    return Refused{
        "Tron 交易的合约不是可签名的 TransferContract 或 TriggerSmartContract，"
        "或其内容格式错误"};
  }
  return tx;
}

}  // namespace kestrune::signing
