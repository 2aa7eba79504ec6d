/*
 * Reads and writes whole files with plain system calls, looping until end of file or until no
 * bytes remain. The first error other than an interrupted call ends the work and comes back as
 * text. The descriptor's owner closes it on every way out.
 */
#include "lib/file_io.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "bridge/utf8.h"

namespace kestrune::shell {
namespace {

// Closes a descriptor when the reading or writing code leaves.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and returns 0, or the error number of a failed close.
  int Close() {
    const int rc = ::close(fd_);
    // Cleared even when the close failed, so the destructor can't close a number that may since
    // belong to another file.
    fd_ = -1;
    return rc == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

}  // namespace

std::string OsErrorCause(int error_number) {
  std::array<char, 256> buf{};
  // GNU strerror_r: returns the message, possibly a static string.
  const char* msg = strerror_r(error_number, buf.data(), buf.size());
  return std::string(msg) + " (os error " + std::to_string(error_number) + ")";
}

std::variant<SecureString, std::string> ReadWholeFileUtf8(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return OsErrorCause(errno);
  SecureString content;
  std::array<char, 64 * 1024> chunk;
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // Saved first, since the wipe below could change errno.
      const int err = errno;
      sodium_memzero(chunk.data(), chunk.size());
      return OsErrorCause(err);
    }
    if (n == 0) break;
    content.append(chunk.data(), static_cast<std::size_t>(n));
  }
  sodium_memzero(chunk.data(), chunk.size());
  // Checked only once the text is whole, because a multi-byte character may straddle two 64 KiB
  // chunks.
  if (!IsValidUtf8(content)) return std::string("stream did not contain valid UTF-8");
  return content;
}

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return OsErrorCause(errno);
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return OsErrorCause(errno);
    }
    // A write may take fewer bytes than offered: if 4 of 10 are taken, the next pass offers the
    // remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some write errors surface only at close, and the destructor would ignore them.
  if (const int err = fd.Close(); err != 0) return OsErrorCause(err);
  return {};
}

}  // namespace kestrune::shell
