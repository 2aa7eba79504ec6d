// Whole-file reading and writing for the file commands, with the causes the
// page sees when they fail.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

// Reads the whole file at `path` (file-system bytes), any bytes. Never waits
// on a FIFO or a device: anything but a regular file is refused, and so is a
// file larger than kMaxReadBytes. Returns the bytes in wiping memory, or the
// cause of the fault: an operating-system error, "not a regular file",
// TooLargeCause(), or "not enough memory to read the file".
std::variant<SecureString, std::string> ReadWholeFile(const std::string& path);

// Reads the whole file at `path` (file-system bytes) as UTF-8 text, exactly as
// stored. Never waits on a FIFO or a device: anything but a regular file is
// refused, and so is a file larger than kMaxReadBytes, by its size before a
// byte is read or once more than that has been read. Returns the text, or the
// cause of the fault as a std::string: an operating-system error, "not a
// regular file", TooLargeCause(), "not enough memory to read the file", or
// "stream did not contain valid UTF-8".
std::variant<SecureString, std::string> ReadWholeFileUtf8(const std::string& path);

// What a save did. `cause` is empty when the file is in place; the two
// warnings can only come with a saved file.
struct SaveResult {
  std::string cause;
  // The saved file's mode, read back, is not 0600: the medium (FAT, exFAT)
  // does not keep it, so any user may read the file.
  bool unprotected = false;
  // Not empty: the file is in place, but flushing the folder's entry list
  // failed with this cause, so the new name may not be on disk yet.
  std::string folder_flush_cause;
  // The temporaries of earlier, interrupted saves that this save found in
  // the folder, wiped and removed.
  std::vector<std::string> wiped_temporaries;
};

// The warning lines for a saved file (none when it is private and flushed),
// the same for the window and the terminal tool.
std::vector<std::string> SaveWarnings(const SaveResult& result);

// Saves exactly `bytes` at `path` (file-system bytes) so that the path never
// holds a partial file in the clear. The folder is opened and checked for
// writing before anything is created, and the temporaries that interrupted
// saves left there are wiped and removed (SaveResult::wiped_temporaries).
// Where the file system has unnamed files (O_TMPFILE: ext4, tmpfs, ...) the
// content is written to one with mode 0600, flushed, and linked under its
// name; to replace a file, the old one is removed just before the link, so
// the content has no other name at any moment. Elsewhere (FAT) it is written
// to a short hidden temporary, sealed under a key held only in memory,
// flushed, moved to its name and only then written in the clear over itself.
// SIGINT, SIGTERM, SIGHUP and SIGQUIT wait while a named step is under way.
// On failure `path` is as before, or absent once the old file was removed,
// and no other file is left.
SaveResult WriteWholeFile(const std::string& path, std::string_view bytes);

// As WriteWholeFile, but never replaces an existing file: when `path` exists
// it fails with the system's cause for EEXIST ("File exists (os error 17)").
SaveResult WriteNewFile(const std::string& path, std::string_view bytes);

// Hands each piece of the content, in order, to the file being saved; pieces
// may be of any size, empty ones included. Returns false once a write has
// failed: the producer should stop then (later pieces are not written).
using ContentSink = std::function<bool(std::string_view piece)>;

// Writes the whole content through `sink` and returns true, or returns false
// to abandon the save.
using ContentProducer = std::function<bool(const ContentSink& sink)>;

// The cause of a save whose producer abandoned it (returned false with no
// failed write); the caller shows its own reason instead.
inline constexpr char kSaveAbandoned[] = "the save was abandoned by its producer";

// As WriteWholeFile, with the content made while it is saved: `produce` is
// called once, when the file to fill has been made (after the checks of the
// folder and the name, which fail as WriteWholeFile's do without calling
// it), and what it hands to the sink is what is saved, never held whole here.
// The same steps and guarantees as WriteWholeFile on both kinds of file
// system (on FAT the sealed temporary is read back a chunk at a time to be
// written in the clear; the four signals wait through the whole save there,
// the producer's work included). When a write fails the cause is that
// write's error, whatever the producer returns; when the producer returns
// false otherwise the cause is kSaveAbandoned. Either way `path` is as
// before and no other file is left; an exception from the producer leaves
// the same and is rethrown.
SaveResult WriteWholeFileFrom(const std::string& path, const ContentProducer& produce);

// As WriteWholeFileFrom, but never replaces an existing file: when `path`
// exists it fails with the system's cause for EEXIST, without calling
// `produce` when the name is taken before the save begins.
SaveResult WriteNewFileFrom(const std::string& path, const ContentProducer& produce);

}  // namespace kestrune::shell
