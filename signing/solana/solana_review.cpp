/*
 * Walks the instructions of a message once and sorts each by program id, data length and leading
 * tag into a fee setting, a transfer, a nonce advance or an unrecognised call. Fees are worked out
 * after the walk, because the default compute limit depends on how many instructions were counted.
 * The text function then prints the finished review without going back to the message. The message
 * must come from the reader, as signers and account indices are used here unchecked.
 */
#include "solana/solana_review.h"

#include <algorithm>

#include "common/base58.h"
#include "shared/amount.h"

namespace kestrune::signing {

namespace {

constexpr unsigned kSolDecimals = 9;
constexpr std::uint64_t kLamportsPerSignature = 5000;

std::string Text(const SolanaKey& key) {
  const SecureString text = Base58Encode(key);
  return std::string(text.begin(), text.end());
}

// The program ids recognised, as 32 bytes: the System Program is all zero.
SolanaKey KeyOf(std::string_view base58) {
  SolanaKey key{};
  const auto bytes = Base58Decode(base58);
  if (bytes && bytes->size() == 32) std::copy(bytes->begin(), bytes->end(), key.begin());
  return key;
}
const SolanaKey kSystemProgram{};
const SolanaKey kTokenProgram = KeyOf("TokenkegQfeZyiNwAJbNbGKPFXCWuBvf9Ss623VQ5DA");
const SolanaKey kToken2022Program = KeyOf("TokenzQdBNbLqP5VEhdkAS6EPFLC1PHnBqCXEpPxuEb");
const SolanaKey kComputeBudgetProgram = KeyOf("ComputeBudget111111111111111111111111111111");

// The runtime's compute unit limit when no instruction sets one: 200,000 an
// instruction other than the Compute Budget's, at most 1,400,000.
constexpr std::uint64_t kDefaultUnitsPerInstruction = 200000;
constexpr std::uint64_t kMaxUnits = 1400000;

// Reads n bytes from at as a little-endian number, with no bounds check: callers test the data
// size first, and n must not exceed 8.
std::uint64_t Le(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(data[at + i]) << (8 * i);
  return v;
}

// Gives the shortest big-endian form, as the amount functions take it: 256 becomes 01 00, and 0
// becomes no bytes, which DecimalOf writes as "0".
std::vector<std::uint8_t> BigEndian(std::uint64_t v) {
  std::vector<std::uint8_t> out;
  for (; v != 0; v >>= 8) out.insert(out.begin(), static_cast<std::uint8_t>(v & 0xFF));
  return out;
}

}  // namespace

SolanaReview ReviewSolanaMessage(const SolanaMessage& m) {
  SolanaReview r;
  r.version = m.versioned ? "v0" : "legacy";
  for (std::size_t i = 0; i < m.requiredSignatures; ++i) r.signers.push_back(Text(m.accounts[i]));
  r.feePayer = r.signers.front();
  r.blockhash = Text(m.blockhash);
  r.baseFeeLamports = std::to_string(kLamportsPerSignature * m.requiredSignatures);
  std::uint64_t unitPrice = 0;  // micro-lamports a compute unit
  std::uint64_t unitLimit = 0;
  bool limitSet = false;
  std::uint64_t otherInstructions = 0;
  const auto account = [&](const SolanaInstruction& ins, std::size_t i) {
    return Text(m.accounts[ins.accounts[i]]);
  };
  for (std::size_t n = 0; n < m.instructions.size(); ++n) {
    const SolanaInstruction& ins = m.instructions[n];
    const SolanaKey& program = m.accounts[ins.program];
    const auto& d = ins.data;
    // One tag byte and a four-byte limit make 5 bytes. The size is tested before d[0] is read, so
    // empty data is never indexed.
    if (program == kComputeBudgetProgram && d.size() == 5 && d[0] == 2) {
      unitLimit = Le(d, 1, 4);  // SetComputeUnitLimit
      limitSet = true;
      continue;
    }
    if (program == kComputeBudgetProgram && d.size() == 9 && d[0] == 3) {
      unitPrice = Le(d, 1, 8);  // SetComputeUnitPrice
      continue;
    }
    // The two fee settings above leave the loop body before this count, so they do not raise the
    // default limit; transfers and nonce advances do.
    ++otherInstructions;
    // A four-byte tag and eight bytes of lamports make 12. With another size or fewer than two
    // accounts, the instruction falls through to the unrecognised calls.
    if (program == kSystemProgram && d.size() == 12 && Le(d, 0, 4) == 2 &&
        ins.accounts.size() >= 2) {
      const auto lamports = BigEndian(Le(d, 4, 8));
      r.transfers.push_back({"SOL", account(ins, 0), account(ins, 1),
                             UnitsOf(lamports, kSolDecimals), DecimalOf(lamports)});
      continue;
    }
    if (program == kSystemProgram && d.size() == 4 && Le(d, 0, 4) == 4 &&
        ins.accounts.size() >= 3) {
      // AdvanceNonceAccount: the message's blockhash is then the nonce's value.
      if (n == 0) {
        // The position n counts every instruction, so a Compute Budget one placed ahead of the
        // advance leads to the warning instead.
        r.durableNonce = account(ins, 0);
      } else {
        r.warnings.push_back("推进 durable nonce 的指令不在第一条，交易会按普通 blockhash 处理");
      }
      continue;
    }
    if ((program == kTokenProgram || program == kToken2022Program) && !d.empty()) {
      // This form carries neither mint nor decimals, so the amount in units stays empty and the
      // source token account stands in for the token's name.
      if (d[0] == 3 && d.size() == 9 && ins.accounts.size() >= 3) {
        const auto raw = BigEndian(Le(d, 1, 8));
        r.transfers.push_back({"SPL 代币（源代币账户 " + account(ins, 0) + "）", account(ins, 0),
                               account(ins, 1), "", DecimalOf(raw)});
        continue;
      }
      // The accounts run source, mint, destination, so the recipient is at index 2, not 1. The
      // last data byte gives the decimals: a raw 1500000 with 6 reads as 1.5.
      if (d[0] == 12 && d.size() == 10 && ins.accounts.size() >= 4) {
        const auto raw = BigEndian(Le(d, 1, 8));
        r.transfers.push_back({"SPL 代币 " + account(ins, 1), account(ins, 0), account(ins, 2),
                               UnitsOf(raw, d[9]), DecimalOf(raw)});
        continue;
      }
    }
    r.calls.push_back({Text(program), d.size()});
    r.warnings.push_back("程序调用 " + Text(program) + "，不是可识别的转账：离线无法核对其效果");
  }
  // The flag, not a zero test, tells an explicit limit of 0 from none. Without a limit, two
  // transfers give 400,000 units, and eight would give 1,600,000, cut to 1,400,000.
  if (!limitSet) unitLimit = std::min(kMaxUnits, kDefaultUnitsPerInstruction * otherInstructions);
  // Price × limit / 10^6, rounded up, as the runtime charges it; the
  // product can pass 64 bits.
  const unsigned __int128 micro =
      static_cast<unsigned __int128>(unitPrice) * std::min(unitLimit, kMaxUnits);
  // A price of 1 at 200,000 units is 0.2 lamports and is charged as 1; a price of 0 stays 0.
  unsigned __int128 fee = (micro + 999999) / 1000000;
  std::vector<std::uint8_t> feeBytes;
  // BigEndian takes 64 bits, and the fee can be wider at the highest prices, so the bytes are
  // split off here.
  for (; fee != 0; fee >>= 8) feeBytes.insert(feeBytes.begin(), static_cast<std::uint8_t>(fee));
  r.priorityFeeLamports = DecimalOf(feeBytes);
  return r;
}

std::string SolanaReviewText(const SolanaReview& r) {
  std::string out = "链：Solana（" + r.version + " 消息）\n";
  out += "付费方：" + r.feePayer + "\n";
  out += "签名方：";
  for (std::size_t i = 0; i < r.signers.size(); ++i) out += (i ? "、" : "") + r.signers[i];
  out += "\n";
  for (const SolanaTransfer& t : r.transfers) {
    out += "接收方：" + t.recipient + "  ";
    // An empty amount means the decimals are unknown, so only the raw number is printed, marked as
    // smallest units.
    if (t.amount.empty()) {
      out += t.raw + "（" + t.asset + " 最小单位）\n";
    } else {
      out +=
          t.amount + " " + t.asset + "（" + t.raw + (t.asset == "SOL" ? " lamports" : "") + "）\n";
    }
  }
  for (const SolanaProgramCall& c : r.calls) {
    out += "程序调用：" + c.program + "，数据 " + std::to_string(c.dataSize) + " 字节\n";
  }
  out += "基本手续费：" + r.baseFeeLamports + " lamports，优先费：" + r.priorityFeeLamports +
         " lamports\n";
  if (r.durableNonce.empty()) {
    out += "recent blockhash：" + r.blockhash + "（约一分钟后过期）\n";
  } else {
    out += "durable nonce 账户：" + r.durableNonce + "，nonce 值 " + r.blockhash + "\n";
  }
  for (const std::string& w : r.warnings) out += "警告：" + w + "\n";
  return out;
}

}  // namespace kestrune::signing
