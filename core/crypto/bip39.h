// BIP39 mnemonic decoding over the English word list.
#pragma once

#include <string_view>

#include "derr/result.h"
#include "common/secure.h"

namespace kestrune::crypto::bip39 {

// Returns the list index (0-2047) of word by exact, case-sensitive match,
// or -1 when word is not in the English list.
int WordIndex(std::string_view word);

// Returns the entropy (16, 20, 24, 28 or 32 bytes) of a mnemonic of 12, 15,
// 18, 21 or 24 English words. mnemonic is UTF-8 text whose words are split
// at every Unicode White_Space character (bytes that are not valid UTF-8
// belong to words); nothing is normalised. Fails with a lower-layer error
// whose text is "Invalid mnenomic" (word count), "word `W` not found in
// reverse map" (the first unknown word W as typed) or "Checksum incorrect".
Result<SecureBytes> MnemonicToEntropy(std::string_view mnemonic);

}  // namespace kestrune::crypto::bip39
