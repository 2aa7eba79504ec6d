// Base58 and Base58Check with the Bitcoin alphabet. Written by hand: no
// Debian package offers them and they are a few lines of base conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/secure.h"

namespace kestrune {

// Returns the Base58 text of data; each leading zero byte becomes one "1".
// The result may carry a secret (private key texts), so it wipes itself.
SecureString Base58Encode(std::span<const std::uint8_t> data);

// Returns the Base58 text of payload followed by the first 4 bytes of
// SHA-256(SHA-256(payload)).
SecureString Base58CheckEncode(std::span<const std::uint8_t> payload);

// Returns the bytes of a Base58 text, or nothing when it holds a character
// outside the alphabet. Each leading "1" becomes one zero byte.
std::optional<SecureBytes> Base58Decode(std::string_view text);

}  // namespace kestrune
