/*
 * Encrypts and decrypts whole age files held in memory. On writing, a random file key is wrapped
 * under a scrypt key into one stanza, then the same file key authenticates the header and seals
 * the payload. Reading runs the other way: parse the header, check the stanza, derive the wrap
 * key, unwrap the file key, verify the MAC, open the payload. The first step that fails decides
 * the FailureKind. A parsed Header holds views into the caller's file text, so that text must stay
 * alive until the payload is opened.
 */
#include "common/age_file.h"

#include <sodium.h>

#include <array>
#include <cstdlib>
#include <optional>

#include "common/age_header.h"
#include "common/age_hkdf.h"
#include "common/age_stream.h"

namespace kestrune::age {
namespace {

constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kWrapKeyBytes = crypto_aead_chacha20poly1305_ietf_KEYBYTES;
// A 16-byte file key plus the 16-byte Poly1305 tag gives 32 bytes. Decrypt refuses any other body
// length, so the unwrapped key fits its 16-byte buffer exactly.
constexpr std::size_t kWrappedBytes = kFileKeyBytes + crypto_aead_chacha20poly1305_ietf_ABYTES;
constexpr std::string_view kArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";

Failure Fail(FailureKind kind) {
  switch (kind) {
    case FailureKind::kArmored:
      return {kind, "不支持 ASCII 文本格式（armor）的 age 文件，请先用 age -d 解密"};
    case FailureKind::kHeader:
      return {kind, "不是可读的 age 口令加密文件（文件头无效）"};
    case FailureKind::kNoMatch:
      return {kind, "口令错误，或该文件不是用口令加密的"};
    case FailureKind::kHmac:
      return {kind, "文件头已被改动，无法解密"};
    case FailureKind::kPayload:
      return {kind, "文件已损坏或不完整，无法解密"};
    case FailureKind::kMemory:
      return {kind, "内存不足，无法计算口令密钥"};
  }
  // Reached only by a value outside the enumerators, since each case returns.
  std::abort();
}

// The scrypt wrap key for `passphrase` and `salt` at 2^work_factor; nullopt
// when scrypt cannot get its memory. libsodium offers scrypt but not age's
// salt labelling, done here.
std::optional<SecureBytes> WrapKey(std::string_view passphrase, std::span<const std::uint8_t> salt,
                                   int work_factor) {
  // Label first, then salt: 28 + 16 = 44 bytes. The copies are not bounds-checked, so salt must
  // not exceed kSaltBytes; both callers pass exactly 16.
  std::array<std::uint8_t, kScryptLabel.size() + kSaltBytes> labelled{};
  std::copy(kScryptLabel.begin(), kScryptLabel.end(), labelled.begin());
  std::copy(salt.begin(), salt.end(), labelled.begin() + kScryptLabel.size());
  SecureBytes key(kWrapKeyBytes);
  // With r = 8 and p = 1, scrypt needs about 128 * 8 * N bytes: 256 MiB at work factor 18, 4 GiB
  // at 22. Each step up doubles both memory and time.
  if (crypto_pwhash_scryptsalsa208sha256_ll(
          reinterpret_cast<const std::uint8_t*>(passphrase.data()), passphrase.size(),
          labelled.data(), labelled.size(), std::uint64_t{1} << work_factor, 8, 1, key.data(),
          key.size()) != 0) {
    return std::nullopt;
  }
  return key;
}

// The info string is part of the format: with another one, existing files would fail with kHmac.
SecureBytes MacKey(std::span<const std::uint8_t> file_key) {
  return Hkdf32(file_key, {}, "header");
}

std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> HeaderMac(
    std::span<const std::uint8_t> file_key, std::string_view mac_input) {
  const SecureBytes key = MacKey(file_key);
  std::array<std::uint8_t, crypto_auth_hmacsha256_BYTES> mac{};
  crypto_auth_hmacsha256_state state;
  crypto_auth_hmacsha256_init(&state, key.data(), key.size());
  crypto_auth_hmacsha256_update(&state, reinterpret_cast<const std::uint8_t*>(mac_input.data()),
                                mac_input.size());
  crypto_auth_hmacsha256_final(&state, mac.data());
  // The state is derived from the MAC key and sits in plain stack memory, so it is wiped by hand;
  // key wipes itself.
  sodium_memzero(&state, sizeof state);
  return mac;
}

// A work factor as the format spells it: decimal digits, no sign, no leading
// zero, 1..kMaxWorkFactor.
std::optional<int> ParseWorkFactor(std::string_view text) {
  // The two-digit limit also keeps the sum below from overflowing. "0" and "08" are refused here;
  // "23" passes and is refused by the range check.
  if (text.empty() || text.size() > 2 || text[0] == '0') return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > kMaxWorkFactor) return std::nullopt;
  return value;
}

// Parses the header and, when it is sound, checks its MAC with `file_key`
// and opens the payload.
std::variant<SecureString, Failure> OpenWithKey(const Header& header,
                                                std::span<const std::uint8_t> file_key) {
  const auto mac = HeaderMac(file_key, header.mac_input);
  // Compares in constant time, and before the payload is touched, so a changed header is reported
  // as kHmac rather than as damaged content.
  if (sodium_memcmp(mac.data(), header.mac.data(), mac.size()) != 0)
    return Fail(FailureKind::kHmac);
  auto plaintext = OpenPayload(file_key, header.payload);
  if (!plaintext) return Fail(FailureKind::kPayload);
  // Moves the text out of the optional, so the secret is not copied.
  return std::move(*plaintext);
}

std::variant<Header, Failure> ReadHeader(std::string_view file) {
  // Tested before parsing, which would reject armor as a plain kHeader failure.
  if (file.starts_with(kArmorBegin)) return Fail(FailureKind::kArmored);
  auto header = ParseHeader(file);
  if (!header) return Fail(FailureKind::kHeader);
  return std::move(*header);
}

}  // namespace

std::variant<std::string, Failure> Encrypt(std::string_view plaintext,
                                           std::string_view passphrase) {
  return EncryptWithWorkFactor(plaintext, passphrase, kWorkFactor);
}

std::variant<std::string, Failure> EncryptWithWorkFactor(std::string_view plaintext,
                                                         std::string_view passphrase,
                                                         int work_factor) {
  if (sodium_init() < 0) std::abort();
  SecureBytes file_key(kFileKeyBytes);
  randombytes_buf(file_key.data(), file_key.size());
  std::array<std::uint8_t, kSaltBytes> salt{};
  randombytes_buf(salt.data(), salt.size());
  const auto wrap_key = WrapKey(passphrase, salt, work_factor);
  if (!wrap_key) return Fail(FailureKind::kMemory);

  Stanza stanza{"scrypt", {EncodeBase64(salt), std::to_string(work_factor)}, {}};
  stanza.body.resize(kWrappedBytes);
  // A fixed zero nonce is acceptable because the fresh random salt gives each file its own wrap
  // key, which encrypts this one message only.
  const std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> zero_nonce{};
  crypto_aead_chacha20poly1305_ietf_encrypt(stanza.body.data(), nullptr, file_key.data(),
                                            file_key.size(), nullptr, 0, nullptr, zero_nonce.data(),
                                            wrap_key->data());
  std::string file = HeaderMacInput({&stanza, 1});
  // At this point file ends at "---", exactly what the MAC covers, so compute it before appending
  // anything.
  const std::string mac = EncodeBase64(HeaderMac(file_key, file));
  file += ' ';
  file += mac;
  file += '\n';
  SealPayload(file_key, plaintext, file);
  return file;
}

std::variant<SecureString, Failure> Decrypt(std::string_view file, std::string_view passphrase) {
  if (sodium_init() < 0) std::abort();
  auto read = ReadHeader(file);
  if (auto* failure = std::get_if<Failure>(&read)) return std::move(*failure);
  const Header& header = std::get<Header>(read);

  // A scrypt stanza must be the only one: a passphrase file has no other
  // recipient. Without one, the passphrase cannot open the file.
  bool any_scrypt = false;
  for (const Stanza& stanza : header.stanzas) any_scrypt |= stanza.type == "scrypt";
  // A file with only other recipient types gives kNoMatch; scrypt beside another stanza gives
  // kHeader.
  if (!any_scrypt) return Fail(FailureKind::kNoMatch);
  if (header.stanzas.size() != 1) return Fail(FailureKind::kHeader);
  const Stanza& stanza = header.stanzas.front();
  if (stanza.args.size() != 2 || stanza.body.size() != kWrappedBytes) {
    return Fail(FailureKind::kHeader);
  }
  const auto salt = DecodeBase64(stanza.args[0]);
  const auto work_factor = ParseWorkFactor(stanza.args[1]);
  // Rejecting bad arguments here means a malformed stanza never costs a scrypt run.
  if (!salt || salt->size() != kSaltBytes || !work_factor) return Fail(FailureKind::kHeader);

  const auto wrap_key = WrapKey(passphrase, *salt, *work_factor);
  if (!wrap_key) return Fail(FailureKind::kMemory);
  SecureBytes file_key(kFileKeyBytes);
  const std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> zero_nonce{};
  if (crypto_aead_chacha20poly1305_ietf_decrypt(file_key.data(), nullptr, nullptr,
                                                stanza.body.data(), stanza.body.size(), nullptr, 0,
                                                zero_nonce.data(), wrap_key->data()) != 0) {
    // An altered salt, work factor or body also ends here, not as kHmac, because the MAC key
    // depends on the file key being unwrapped first.
    return Fail(FailureKind::kNoMatch);
  }
  return OpenWithKey(header, file_key);
}

std::variant<SecureString, Failure> DecryptWithFileKey(std::string_view file,
                                                       std::span<const std::uint8_t> file_key) {
  if (sodium_init() < 0) std::abort();
  auto read = ReadHeader(file);
  if (auto* failure = std::get_if<Failure>(&read)) return std::move(*failure);
  return OpenWithKey(std::get<Header>(read), file_key);
}

}  // namespace kestrune::age
