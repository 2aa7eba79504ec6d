// Signs the wallet's own P2WPKH inputs of a PSBT with libsecp256k1 (RFC 6979
// nonce, low S) under BIP 143 with SIGHASH_ALL, checks each signature,
// finalizes those inputs (final_scriptwitness = [signature, public key])
// and, when every input is final, extracts the network transaction.
#pragma once

#include <secp256k1.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "bitcoin/psbt.h"
#include "common/secure.h"
#include "shared/refusal.h"

namespace kestrune::signing {

// A private key ready to sign: the secret (not copied: it stays in its
// wiping container, which must outlive this), its compressed public key
// and that key's HASH160, the P2WPKH program: worked out once per key
// rather than once per input.
struct BtcSigningKey {
  const SecureBytes* secret = nullptr;
  std::array<std::uint8_t, 33> publicKey{};
  std::array<std::uint8_t, 20> keyHash{};
};

// Returns the signing key of a 32-byte secret, or nothing when it is not a
// valid secp256k1 scalar.
std::optional<BtcSigningKey> BtcSigningKeyOf(const SecureBytes& secret);

// The parts of the BIP 143 digest that are the same for every input of a
// transaction under SIGHASH_ALL, worked out once.
struct Bip143Shared {
  BtcHash prevouts, sequences, outputs;
};
Bip143Shared Bip143SharedOf(const BtcTransaction& tx);

// Returns the BIP 143 digest (SIGHASH_ALL) for input i of tx spending a
// P2WPKH output of keyHash worth amount satoshis.
BtcHash Bip143Digest(const BtcTransaction& tx, const Bip143Shared& shared, std::size_t i,
                     const std::array<std::uint8_t, 20>& keyHash, std::uint64_t amount);

struct BtcSigned {
  BtcBytes psbt;               // the PSBT written with the signed inputs finalized
  std::optional<BtcBytes> tx;  // the network transaction, when every input is final
  BtcHash txid{};              // its id, when tx is set
};

// Signs psbt: keys holds one entry per input, the key of an input to sign
// (its spent output a P2WPKH of that key, checked by the review), or null
// for one left as it is. A signed input keeps its UTXO and proprietary
// pairs and gets final_scriptwitness; its other pairs go, as a finalizer
// clears them. Each signature is verified before it is written. The inputs
// are signed on up to `threads` threads; the result does not depend on how
// many. A refusal names the first input, in order, that could not be signed.
Outcome<BtcSigned> SignPsbt(const Psbt& psbt, std::span<const BtcSigningKey* const> keys,
                            std::size_t threads = 1);

}  // namespace kestrune::signing
