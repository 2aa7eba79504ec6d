/*
 * Decodes a serialized message in one forward pass: a bounds-checked cursor takes the parts in
 * wire order, and the first part that fails ends the read with a Refused. Base64 text is decoded
 * first and then goes through the same reader. Instruction indices are checked last, against the
 * finished account list. A message that comes back has at least one signer and no index outside
 * its accounts, so later code can index without checking again.
 */
#include "solana/solana_message.h"

#include <sodium.h>

#include <optional>
#include <string>

namespace kestrune::signing {

namespace {

Refused Malformed(const char* what) { return Refused{std::string("Solana 消息无效：") + what}; }

// A cursor over the message that refuses to read past its end.
class Cursor {
 public:
  explicit Cursor(std::span<const std::uint8_t> in) : in_(in) {}
  bool Byte(std::uint8_t& out) {
    if (pos_ >= in_.size()) return false;
    out = in_[pos_++];
    return true;
  }
  // Comparing n with the bytes left, rather than pos_ + n with the size, cannot wrap, since pos_
  // never passes the size. The span handed out points into the input and copies nothing.
  bool Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
    if (n > in_.size() - pos_) return false;
    out = in_.subspan(pos_, n);
    pos_ += n;
    return true;
  }
  // Solana's compact-u16: 7 bits a byte, low first, at most 3 bytes, the
  // shortest form only.
  bool CompactU16(std::size_t& out) {
    out = 0;
    for (int i = 0; i < 3; ++i) {
      std::uint8_t b = 0;
      if (!Byte(b)) return false;
      // The third byte holds bits 14 and 15 only, so 3 is its largest value and 65,535 the largest
      // result. The test also stops a third byte that asks for a fourth.
      if (i == 2 && b > 3) return false;
      if (i > 0 && b == 0) return false;  // a longer form than needed
      // For example, 0x80 0x01 gives 0 | 1 << 7 = 128.
      out |= static_cast<std::size_t>(b & 0x7f) << (7 * i);
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool AtEnd() const { return pos_ == in_.size(); }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
};

}  // namespace

Outcome<SolanaMessage> ReadSolanaMessage(std::span<const std::uint8_t> bytes) {
  Cursor c(bytes);
  SolanaMessage m;
  m.bytes.assign(bytes.begin(), bytes.end());
  std::uint8_t first = 0;
  if (!c.Byte(first)) return Malformed("为空");
  // The top bit marks a versioned message and the low seven bits its version, so v0 starts with
  // 0x80. In a legacy message this byte is already the signature count.
  if (first & 0x80) {
    if ((first & 0x7f) != 0) return Refused{"不支持的 Solana 消息版本"};
    m.versioned = true;
    if (!c.Byte(first)) return Malformed("缺少消息头");
  }
  m.requiredSignatures = first;
  std::size_t count = 0;
  if (!c.Byte(m.readonlySigned) || !c.Byte(m.readonlyUnsigned) || !c.CompactU16(count)) {
    return Malformed("缺少消息头");
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::span<const std::uint8_t> key;
    if (!c.Bytes(32, key)) return Malformed("账户列表不完整");
    m.accounts.emplace_back();
    std::copy(key.begin(), key.end(), m.accounts.back().begin());
  }
  // The second test must precede the last, whose subtraction would wrap if there were more signers
  // than accounts. The strict bound on readonlySigned leaves at least one writable signer, the fee
  // payer.
  if (m.requiredSignatures == 0 || m.requiredSignatures > count ||
      m.readonlySigned >= m.requiredSignatures ||
      m.readonlyUnsigned > count - m.requiredSignatures) {
    return Malformed("消息头与账户数不符");
  }
  std::span<const std::uint8_t> hash;
  if (!c.Bytes(32, hash)) return Malformed("缺少 recent blockhash");
  std::copy(hash.begin(), hash.end(), m.blockhash.begin());
  if (!c.CompactU16(count)) return Malformed("缺少指令数");
  for (std::size_t i = 0; i < count; ++i) {
    SolanaInstruction ins;
    std::size_t n = 0;
    std::span<const std::uint8_t> part;
    if (!c.Byte(ins.program) || !c.CompactU16(n) || !c.Bytes(n, part)) {
      return Malformed("指令不完整");
    }
    ins.accounts.assign(part.begin(), part.end());
    if (!c.CompactU16(n) || !c.Bytes(n, part)) return Malformed("指令不完整");
    ins.data.assign(part.begin(), part.end());
    m.instructions.push_back(std::move(ins));
  }
  if (m.versioned) {
    if (!c.CompactU16(count)) return Malformed("缺少地址查找表数");
    if (count != 0) {
      return Refused{
          "v0 消息使用了地址查找表（address lookup table），离线无法显示其账户，拒绝签名"};
    }
  }
  if (!c.AtEnd()) return Malformed("末尾有多余的字节");
  // Checked once the lookup tables are known to be absent: an index may
  // otherwise name an account loaded from one.
  for (const SolanaInstruction& ins : m.instructions) {
    if (ins.program >= m.accounts.size()) return Malformed("指令的程序索引超出账户列表");
    for (const std::uint8_t a : ins.accounts) {
      if (a >= m.accounts.size()) return Malformed("指令的账户索引超出账户列表");
    }
  }
  return m;
}

Outcome<SolanaMessage> ReadSolanaMessageBase64(std::string_view text) {
  // Four characters give at most three bytes; the extra 3 cover a partial group and keep the
  // buffer non-empty for empty text.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t size = 0;
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return Refused{"message 不是有效的 base64"};
  }
  bytes.resize(size);
  return ReadSolanaMessage(bytes);
}

}  // namespace kestrune::signing
