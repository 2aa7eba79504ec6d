/*
 * Seals and opens a payload: a random nonce, then chunks that each carry their own tag. Both
 * directions derive the key from the file key and that nonce, and number the chunks from zero
 * through ChunkNonce, so a moved, missing or cut-off chunk fails to decrypt. OpenPayload hands out
 * plaintext only after every chunk has passed.
 */
#include "common/age_stream.h"

#include <sodium.h>

#include <array>

#include "common/age_hkdf.h"

namespace kestrune::age {
namespace {

constexpr std::size_t kNonceBytes = 16;
constexpr std::size_t kTagBytes = crypto_aead_chacha20poly1305_ietf_ABYTES;
constexpr std::size_t kSealedChunkBytes = kChunkBytes + kTagBytes;

// libsodium has the AEAD but not STREAM: the chunk nonce is an 11-byte
// big-endian counter and a last-chunk flag byte.
std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> ChunkNonce(
    std::uint64_t counter, bool last) {
  std::array<std::uint8_t, crypto_aead_chacha20poly1305_ietf_NPUBBYTES> nonce{};
  // The counter fills bytes 10 down to 3 and the first three stay zero: chunk 258 sets byte 10 to
  // 2 and byte 9 to 1.
  for (int i = 0; i < 8; ++i) nonce[10 - i] = static_cast<std::uint8_t>(counter >> (8 * i));
  nonce[11] = last ? 1 : 0;
  return nonce;
}

// The nonce is the HKDF salt, so each sealed payload gets its own key and the chunk counter can
// start at zero again.
SecureBytes PayloadKey(std::span<const std::uint8_t> file_key,
                       std::span<const std::uint8_t> nonce) {
  return Hkdf32(file_key, nonce, "payload");
}

}  // namespace

void SealPayload(std::span<const std::uint8_t> file_key, std::string_view plaintext,
                 std::string& out) {
  std::array<std::uint8_t, kNonceBytes> nonce;
  randombytes_buf(nonce.data(), nonce.size());
  const SecureBytes key = PayloadKey(file_key, nonce);
  // An empty plaintext is one empty last chunk; a multiple of the chunk size
  // ends in a full last chunk.
  const std::size_t chunks =
      plaintext.empty() ? 1 : (plaintext.size() + kChunkBytes - 1) / kChunkBytes;
  const std::size_t start = out.size();
  // What out already holds is kept. Growing it may move its buffer, so the write pointer is taken
  // afterwards and plaintext must not be a view into out.
  out.resize(start + kNonceBytes + plaintext.size() + chunks * kTagBytes);
  auto* at = reinterpret_cast<std::uint8_t*>(out.data()) + start;
  std::copy(nonce.begin(), nonce.end(), at);
  at += kNonceBytes;
  for (std::size_t i = 0; i < chunks; ++i) {
    const std::string_view piece = plaintext.substr(i * kChunkBytes, kChunkBytes);
    const auto chunk_nonce = ChunkNonce(i, i + 1 == chunks);
    unsigned long long written = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(
        at, &written, reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size(), nullptr, 0,
        nullptr, chunk_nonce.data(), key.data());
    at += written;
  }
}

std::optional<SecureString> OpenPayload(std::span<const std::uint8_t> file_key,
                                        std::string_view payload) {
  if (payload.size() < kNonceBytes + kTagBytes) return std::nullopt;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(payload.data());
  const SecureBytes key = PayloadKey(file_key, {bytes, kNonceBytes});
  const std::size_t sealed = payload.size() - kNonceBytes;
  // Rounds up, so last_size is at least 1 and at most a full sealed chunk. With kSealedChunkBytes
  // + 20 sealed bytes there are 2 chunks and last_size is 20.
  const std::size_t chunks = (sealed + kSealedChunkBytes - 1) / kSealedChunkBytes;
  const std::size_t last_size = sealed - (chunks - 1) * kSealedChunkBytes;
  // A last chunk too short for its tag, or empty after others, is damage.
  if (last_size < kTagBytes || (chunks > 1 && last_size == kTagBytes)) return std::nullopt;

  SecureString plaintext;
  // This is the exact total, since each chunk opens to its size less one tag.
  plaintext.resize(sealed - chunks * kTagBytes);
  auto* to = reinterpret_cast<std::uint8_t*>(plaintext.data());
  const std::uint8_t* from = bytes + kNonceBytes;
  for (std::size_t i = 0; i < chunks; ++i) {
    const bool last = i + 1 == chunks;
    const std::size_t size = last ? last_size : kSealedChunkBytes;
    const auto chunk_nonce = ChunkNonce(i, last);
    unsigned long long opened = 0;
    if (crypto_aead_chacha20poly1305_ietf_decrypt(to, &opened, nullptr, from, size, nullptr, 0,
                                                  chunk_nonce.data(), key.data()) != 0) {
      return std::nullopt;
    }
    to += opened;
    from += size;
  }
  return plaintext;
}

}  // namespace kestrune::age
