// The passphrase of an encrypted file: from the first line of a file, or
// typed at hidden prompts.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "common/secure.h"

namespace kestrune::cli {

// Whether the passphrase is for a new file (asked twice, and held to the
// length rule of common/passphrase_rule.h) or to open one (asked once, any
// length, as other age tools may have written it).
enum class PassphraseUse { kEncrypt, kDecrypt };

// Reads the passphrase: the first line of `file` when given (without one
// leading UTF-8 byte order mark, its line feed, and a carriage return before
// it), otherwise at hidden prompts.
// Returns it, or the error line to show: the file cannot be read or has an
// empty first line, the two entries differ, or it is too short to encrypt
// with.
std::variant<SecureString, std::string> ReadPassphrase(const std::optional<std::string>& file,
                                                       PassphraseUse use);

}  // namespace kestrune::cli
