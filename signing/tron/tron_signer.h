// Signs a read Tron transaction with libsecp256k1: SHA-256 of the raw
// bytes (the txID), RFC 6979 nonce, low S, recoverable; the 65-byte
// r ‖ s ‖ v TronWeb's sendRawTransaction takes in "signature".
#pragma once

#include <array>
#include <cstdint>

#include "evm/evm_signer.h"
#include "shared/refusal.h"
#include "tron/tron_transaction.h"

namespace kestrune::signing {

// Returns the signature of tx by key (a secp256k1 key of the owner: Tron's
// and EVM's keys are the same curve and the same address body), with
// v = 27 + the recovery id. The signature is checked before it is returned:
// it must recover key's public key from the txID.
Outcome<std::array<std::uint8_t, 65>> SignTronTransaction(const TronTransaction& tx,
                                                          const EvmSigningKey& key);

}  // namespace kestrune::signing
