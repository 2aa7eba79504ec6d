// Signs a read Tron transaction with libsecp256k1: SHA-256 of the raw
// bytes (the txID), RFC 6979 nonce, low S, recoverable; the 65-byte
// r ‖ s ‖ v TronWeb's sendRawTransaction takes in "signature".
#pragma once

#include <secp256k1.h>

#include <array>
#include <cstdint>
#include <optional>

#include "common/secure.h"
#include "shared/refusal.h"
#include "tron/tron_transaction.h"

namespace kestrune::signing {

// A private key ready to sign: the secret (not copied: it stays in its
// wiping container, which must outlive this) with its public key and
// address, worked out once per key rather than once per transaction.
struct TronSigningKey {
  const SecureBytes* secret = nullptr;
  secp256k1_pubkey publicKey;
  TronAddress address{};
};

// Returns the signing key of a 32-byte secret, or nothing when it is not a
// valid secp256k1 scalar.
std::optional<TronSigningKey> TronSigningKeyOf(const SecureBytes& secret);

// Returns the signature of tx by key, with
// v = 27 + the recovery id. The signature is checked before it is returned:
// it must recover key's public key from the txID.
Outcome<std::array<std::uint8_t, 65>> SignTronTransaction(const TronTransaction& tx,
                                                          const TronSigningKey& key);

}  // namespace kestrune::signing
