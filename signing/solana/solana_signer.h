// Signs a read Solana message with the keys held for its signers and
// writes the wire transaction: the signature count, one 64-byte slot per
// required signer (ours signed, any other left zero for its owner), then
// the message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/secure.h"
#include "solana/scalar_ed25519.h"
#include "solana/solana_message.h"

namespace kestrune::signing {

struct SolanaSigned {
  std::vector<std::uint8_t> transaction;  // the wire transaction
  // Each required signer in order, with its signature (base58), or empty
  // when the signer is not ours.
  std::vector<std::pair<std::string, std::string>> signatures;
};

// Returns the secret scalar held for a signer's public key, or null.
using SolanaKeyLookup = std::function<const SecureBytes*(const SolanaKey&)>;

// Signs m with every signer lookup knows. Refuses when it knows none, and
// when a signature cannot be made or does not verify (a key that does not
// give its signer's public key).
Outcome<SolanaSigned> SignSolanaMessage(const SolanaMessage& m, const SolanaKeyLookup& lookup);

}  // namespace kestrune::signing
