// Whole-file reading and writing for the file commands, with the causes the
// page sees when they fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune::shell {

// Returns the cause text for an operating-system error number: the system's
// message followed by " (os error N)".
std::string OsErrorCause(int error_number);

// The largest file that is read whole: 1.5 GiB, room for 5,000,000 wallet
// records of about 320 bytes each.
inline constexpr std::uint64_t kMaxReadBytes = std::uint64_t{3} << 29;

// The cause given for a file larger than kMaxReadBytes.
std::string TooLargeCause();

// Reads the whole file at `path` (file-system bytes) as UTF-8 text, exactly as
// stored. Never waits on a FIFO or a device: anything but a regular file is
// refused, and so is a file larger than kMaxReadBytes, by its size before a
// byte is read or once more than that has been read. Returns the text, or the
// cause of the fault as a std::string: an operating-system error, "not a
// regular file", TooLargeCause(), "not enough memory to read the file", or
// "stream did not contain valid UTF-8".
std::variant<SecureString, std::string> ReadWholeFileUtf8(const std::string& path);

// Saves exactly `bytes` at `path` (file-system bytes) so that the path never
// holds a partial file: a temporary file created exclusively in the same
// folder with mode 0600 is written, flushed to disk and renamed over `path`,
// then the folder is flushed. The saved file has mode 0600. On failure `path`
// is as before and no temporary file is left. Returns the empty text on
// success, else the cause of the fault.
std::string WriteWholeFile(const std::string& path, std::string_view bytes);

// As WriteWholeFile, but never replaces an existing file: when `path` exists
// it fails with the system's cause for EEXIST ("File exists (os error 17)").
std::string WriteNewFile(const std::string& path, std::string_view bytes);

}  // namespace kestrune::shell
