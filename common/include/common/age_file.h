// Files in the age v1 format (age-encryption.org/v1) with one passphrase
// (scrypt) recipient: binary, not armored. Any age tool opens them
// (`age -d`), and files from `age -p` open here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune::age {

// The scrypt work factor (log2 N) written: the age command's own default.
inline constexpr int kWorkFactor = 18;
// The largest work factor read: more would let a hostile file hold the
// program for minutes and take gigabytes (the age command refuses it too).
inline constexpr int kMaxWorkFactor = 22;

// Why a file did not open. The kinds follow the age test kit's outcomes.
enum class FailureKind {
  kArmored,  // ASCII armor ("-----BEGIN AGE ENCRYPTED FILE-----")
  kHeader,   // not an age v1 file, or a malformed header or scrypt stanza
  kNoMatch,  // wrong passphrase, or not a passphrase file
  kHmac,     // the header was changed
  kPayload,  // the content is damaged or cut short
  kMemory,   // not enough memory for the key derivation
};

struct Failure {
  FailureKind kind;
  std::string message;  // one line for the user, in Chinese
};

// Encrypts `plaintext` to `passphrase` with a fresh random file key, salt and
// nonce, at work factor kWorkFactor. Returns the age file, or a kMemory
// failure when the key derivation cannot get its memory (256 MiB).
std::variant<std::string, Failure> Encrypt(std::string_view plaintext, std::string_view passphrase);

// Decrypts the age file `file` with `passphrase`. Returns the plaintext, or
// the failure; nothing of the plaintext is returned unless every chunk
// opened.
std::variant<SecureString, Failure> Decrypt(std::string_view file, std::string_view passphrase);

// For tests: Encrypt at work factor `work_factor` (1..kMaxWorkFactor).
std::variant<std::string, Failure> EncryptWithWorkFactor(std::string_view plaintext,
                                                         std::string_view passphrase,
                                                         int work_factor);

// For tests: decrypts with a known 16-byte file key instead of a passphrase,
// whatever the recipient stanzas; checks the header and the payload only.
std::variant<SecureString, Failure> DecryptWithFileKey(std::string_view file,
                                                       std::span<const std::uint8_t> file_key);

}  // namespace kestrune::age
