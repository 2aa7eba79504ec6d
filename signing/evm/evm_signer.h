// Signs a read EVM transaction with libsecp256k1: RFC 6979 nonce, low S,
// recoverable, then writes the signed raw transaction (for
// eth_sendRawTransaction or cast publish) and its hash.
#pragma once

#include <secp256k1.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/secure.h"
#include "evm/evm_address.h"
#include "evm/evm_transaction.h"
#include "shared/refusal.h"

namespace kestrune::signing {

struct EvmSigned {
  std::vector<std::uint8_t> raw;      // the signed transaction
  std::array<std::uint8_t, 32> hash;  // Keccak-256 of raw: the transaction hash
};

// A private key ready to sign: the secret (not copied: it stays in its
// wiping container, which must outlive this) with its public key and
// address, worked out once per key rather than once per transaction.
struct EvmSigningKey {
  const SecureBytes* secret = nullptr;
  secp256k1_pubkey publicKey;
  EvmAddress address;
};

// Returns the signing key of a 32-byte secret, or nothing when it is not a
// valid secp256k1 scalar.
std::optional<EvmSigningKey> EvmSigningKeyOf(const SecureBytes& secret);

// Signs tx with key. The signature is checked before it is returned: the
// public key it recovers to, with its recovery id, must be key's, so the
// chain sees the intended sender.
Outcome<EvmSigned> SignEvmTransaction(const EvmTransaction& tx, const EvmSigningKey& key);

}  // namespace kestrune::signing
