// BIP39 mnemonic decoding over the English word list.
#pragma once

#include <string_view>

#include "common/secure.h"

namespace kestrune::crypto::bip39 {

// Returns the list index (0-2047) of word by exact, case-sensitive match,
// or -1 when word is not in the English list.
int WordIndex(std::string_view word);

// Why a mnemonic does not decode, checked in this order.
enum class Failure { kNone, kWordCount, kUnknownWord, kChecksum };

// What MnemonicToEntropy found: the entropy, or why there is none.
struct Decoded {
  SecureBytes entropy;               // empty on failure
  Failure failure = Failure::kNone;  // kNone on success
  std::string_view unknownWord;      // kUnknownWord: the first one, as typed
  explicit operator bool() const { return failure == Failure::kNone; }
};

// Returns the entropy (16, 20, 24, 28 or 32 bytes) of a mnemonic of 12, 15,
// 18, 21 or 24 English words, or the failure. mnemonic is UTF-8 text whose
// words are split at every Unicode White_Space character (bytes that are not
// valid UTF-8 belong to words); nothing is normalised. unknownWord is a view
// into mnemonic.
Decoded MnemonicToEntropy(std::string_view mnemonic);

// Returns the text of a failure (not kNone): "Invalid mnenomic" (word
// count), "word `W` not found in reverse map" (W the unknown word) or
// "Checksum incorrect". It may quote a word of the mnemonic, so it wipes
// itself.
SecureString FailureText(const Decoded& decoded);

}  // namespace kestrune::crypto::bip39
