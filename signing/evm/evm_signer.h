// Signs a read EVM transaction with libsecp256k1: RFC 6979 nonce, low S,
// recoverable, then writes the signed raw transaction (for
// eth_sendRawTransaction or cast publish) and its hash.
#pragma once

#include <array>
#include <cstdint>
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

// Signs tx with key (32 bytes, in a wiping container; never copied out of
// one) for sender. Refuses when key's address is not sender. The signature is
// checked before it is returned: the public key it recovers to must be
// key's.
Outcome<EvmSigned> SignEvmTransaction(const EvmTransaction& tx, const SecureBytes& key,
                                      const EvmAddress& sender);

}  // namespace kestrune::signing
