// Whole-file reading and writing for the file commands, with the causes the
// page sees when they fail.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "util/secure.h"

namespace kestrune::shell {

// Returns the cause text for an operating-system error number: the system's
// message followed by " (os error N)".
std::string OsErrorCause(int error_number);

// Reads the whole file at `path` (file-system bytes) as UTF-8 text, exactly as
// stored. Returns the text, or the cause of the fault as a std::string: an
// operating-system error, or "stream did not contain valid UTF-8".
std::variant<SecureString, std::string> ReadWholeFileUtf8(const std::string& path);

// Creates or truncates the file at `path` and writes exactly `bytes`.
// Returns the empty text on success, else the cause of the fault.
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

}  // namespace kestrune::shell
