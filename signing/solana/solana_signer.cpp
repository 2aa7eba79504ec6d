/*
 * Builds the transaction front to back, with a signature slot for each required signer whether or
 * not its key is held. A held key must first reproduce the signer's public key. The signatures
 * cover the same bytes that are appended at the end, and a refusal discards everything built so
 * far.
 */
#include "solana/solana_signer.h"

#include "common/base58.h"

namespace kestrune::signing {

namespace {

std::string Text(std::span<const std::uint8_t> bytes) {
  const SecureString text = Base58Encode(bytes);
  return std::string(text.begin(), text.end());
}

}  // namespace

Outcome<SolanaSigned> SignSolanaMessage(const SolanaMessage& m, const SolanaKeyLookup& lookup) {
  SolanaSigned out;
  // The signature count in compact-u16 form: one byte below 128, else two.
  if (m.requiredSignatures < 0x80) {
    out.transaction.push_back(m.requiredSignatures);
  } else {
    // For 200 signers this gives 0xC8 0x01: the low seven bits, 72, with the continuation bit,
    // then 1 for the 128.
    out.transaction.push_back(static_cast<std::uint8_t>(m.requiredSignatures | 0x80));
    out.transaction.push_back(1);
  }
  std::size_t ours = 0;
  for (std::size_t i = 0; i < m.requiredSignatures; ++i) {
    const SolanaKey& signer = m.accounts[i];
    Ed25519Signature sig{};
    std::string text;
    if (const SecureBytes* key = lookup(signer)) {
      // An out-of-range scalar yields no public key, which also compares unequal and is refused
      // here.
      if (ScalarPublicKey(*key) != std::optional<Ed25519PublicKey>(signer)) {
        return Refused{"恢复的私钥与签名方 " + Text(signer) + " 不符"};
      }
      const auto made = SignWithScalar(*key, m.bytes);
      if (!made) return Refused{"签名自检失败"};
      sig = *made;
      text = Text(sig);
      ++ours;
    }
    out.transaction.insert(out.transaction.end(), sig.begin(), sig.end());
    out.signatures.emplace_back(Text(signer), text);
  }
  if (ours == 0) return Refused{"没有一个签名方有恢复的私钥"};
  out.transaction.insert(out.transaction.end(), m.bytes.begin(), m.bytes.end());
  return out;
}

}  // namespace kestrune::signing
