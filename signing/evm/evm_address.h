// EVM account addresses: the 20 bytes, their "0x" texts with the EIP-55
// mixed-case checksum, and the address of a private key.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/secure.h"

namespace kestrune::signing {

using EvmAddress = std::array<std::uint8_t, 20>;

// Returns the address of a "0x" text of 40 hexadecimal digits, or nothing.
// All lower or all upper case is taken as is; mixed case must be the EIP-55
// checksum, so a mistyped address is caught.
std::optional<EvmAddress> ParseEvmAddress(std::string_view text);

// Returns "0x" and the address in EIP-55 mixed case.
std::string EvmAddressText(const EvmAddress& address);

// Returns the address of a 32-byte secp256k1 private key: the last 20 bytes
// of Keccak-256 over its uncompressed public key, or nothing when key is not
// a valid scalar.
std::optional<EvmAddress> EvmAddressOfKey(const SecureBytes& key);

}  // namespace kestrune::signing
