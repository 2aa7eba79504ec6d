// Tron addresses: 0x41 and the 20 bytes of the Ethereum-style address of
// the same secp256k1 key, written as Base58Check ("T…").
#pragma once

#include <secp256k1.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/secure.h"
#include "tron/tron_transaction.h"

namespace kestrune::signing {

// Returns the Base58Check text of address.
std::string TronAddressText(const TronAddress& address);

// Returns the address of a Base58Check text, or nothing when the checksum
// fails or it is not 21 bytes starting 0x41.
std::optional<TronAddress> ParseTronAddress(std::string_view text);

// Returns the address of a 32-byte secret key, or nothing when it is not a
// valid secp256k1 scalar.
std::optional<TronAddress> TronAddressOfKey(const SecureBytes& key);

// Returns the address of a public key.
TronAddress TronAddressOfPublicKey(const secp256k1_pubkey& publicKey);

}  // namespace kestrune::signing
