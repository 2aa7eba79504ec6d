// The age payload: a 16-byte nonce, then the plaintext in 64 KiB chunks, each
// sealed with ChaCha20-Poly1305 under a key derived from the file key and the
// nonce (the STREAM construction).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/secure.h"

namespace kestrune::age {

inline constexpr std::size_t kFileKeyBytes = 16;
inline constexpr std::size_t kChunkBytes = std::size_t{64} * 1024;

// Appends to `out` the payload of `plaintext` under the 16-byte `file_key`:
// a fresh random nonce, then the sealed chunks. Cannot fail but by
// std::bad_alloc.
void SealPayload(std::span<const std::uint8_t> file_key, std::string_view plaintext,
                 std::string& out);

// Opens the payload `payload` (nonce and chunks) under `file_key`. Returns the
// plaintext, or nullopt when the payload is damaged: a short nonce, no chunk,
// a chunk that fails its tag or its place (the last one must say it is last,
// no other may), an empty last chunk after others, or bytes after the last.
std::optional<SecureString> OpenPayload(std::span<const std::uint8_t> file_key,
                                        std::string_view payload);

}  // namespace kestrune::age
