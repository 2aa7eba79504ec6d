// Opening a saved recovered-key file, plain or age, for the window's signing
// commands and the terminal tool's sign: how an age file is told from a plain
// one, and its decryption with the error line both show.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune::shell {

// Whether `text` is an age file: it starts with the age version line and a
// line feed, as every file the tool encrypts does.
bool IsAgeFileText(std::string_view text);

// Reads no more than the first line of the file at `path` (file-system
// bytes) and tells whether it is an age file, without reading the rest.
// Refuses what is not a regular file without waiting on it, as ReadWholeFile
// does. Returns the answer, or the cause: an operating-system error (a folder:
// EISDIR's) or "not a regular file".
std::variant<bool, std::string> KeyFileIsEncrypted(const std::string& path);

// Decrypts the age file `file` with `passphrase`. Returns the recovered-key
// file text in wiping memory, or the error line "解密失败: " + cause (a wrong
// passphrase, a damaged file).
std::variant<SecureString, std::string> DecryptKeyFile(std::string_view file,
                                                       std::string_view passphrase);

}  // namespace kestrune::shell
