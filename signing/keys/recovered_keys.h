// The private keys a signing run may use, read from the recovered-key file
// the tool saves (Wallet,Chain,Address,Sk rows, then the closing tip line),
// looked up by chain family and address. Every key lives in a wiping
// container; no message names a key.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/secure.h"
#include "shared/refusal.h"

namespace kestrune::signing {

// The families a key signs for, by the chain tag's test (common/chain_tag.h).
enum class KeyFamily { kEvm, kTron, kBitcoin, kBitcoinTestnet, kSolana };

struct RecoveredKey {
  KeyFamily family = KeyFamily::kEvm;
  std::string address;     // as the file writes it
  SecureBytes key;         // the 32-byte secret scalar
  bool compressed = true;  // Bitcoin: the WIF's compressed-key flag
};

class RecoveredKeys {
 public:
  // Returns the key of address in family, or null. EVM addresses match in
  // any letter case; the others byte for byte.
  const RecoveredKey* Find(KeyFamily family, std::string_view address) const;
  // Returns how many distinct keys are held.
  std::size_t size() const { return keys_.size(); }

 private:
  friend Outcome<RecoveredKeys> ReadRecoveredKeys(std::string_view text);
  std::vector<RecoveredKey> keys_;
  std::unordered_map<std::string, std::size_t> index_;  // family and address → keys_
};

// Reads the recovered-key file text. Refuses a text without the header, a
// row whose chain tag no family takes, a key text that does not decode
// (EVM and Tron: 64 hexadecimal digits; Bitcoin: WIF with its checksum and
// the network's version byte; Solana: Base58 of 32 bytes) and one address
// given two different keys. The refusal names the record, never its key.
Outcome<RecoveredKeys> ReadRecoveredKeys(std::string_view text);

}  // namespace kestrune::signing
