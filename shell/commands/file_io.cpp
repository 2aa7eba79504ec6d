#include "commands/file_io.h"

#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>

#include "common/utf8.h"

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

std::string TooLargeCause() {
  return "the file is larger than the limit of " + std::to_string(kMaxReadBytes) +
         " bytes (1.5 GiB)";
}

std::variant<SecureString, std::string> ReadWholeFileUtf8(const std::string& path) {
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return OsErrorCause(errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return OsErrorCause(errno);
  if (S_ISDIR(st.st_mode)) return OsErrorCause(EISDIR);
  if (!S_ISREG(st.st_mode)) return std::string("not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) return TooLargeCause();
  SecureString content;
  std::array<char, std::size_t{64} * 1024> chunk;
  try {
    // One allocation of the stated size, so that a lack of memory shows at once.
    content.reserve(static_cast<std::size_t>(st.st_size));
    for (;;) {
      const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        const int err = errno;
        sodium_memzero(chunk.data(), chunk.size());
        return OsErrorCause(err);
      }
      if (n == 0) break;
      if (content.size() + static_cast<std::size_t>(n) > kMaxReadBytes) {
        sodium_memzero(chunk.data(), chunk.size());
        return TooLargeCause();  // it grew while being read
      }
      content.append(chunk.data(), static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    sodium_memzero(chunk.data(), chunk.size());
    return std::string("not enough memory to read the file");
  }
  sodium_memzero(chunk.data(), chunk.size());
  if (!IsValidUtf8(content)) return std::string("stream did not contain valid UTF-8");
  return content;
}

namespace {

enum class Replace { kAllowed, kNever };

// Writes all of `bytes` to `fd` and flushes them to disk. Returns 0 or an
// error number.
int WriteAndSync(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Moves the finished temporary file to `path`. Returns 0 or an error number.
int MoveIntoPlace(const std::string& temp, const std::string& path, Replace replace) {
  if (replace == Replace::kAllowed) return ::rename(temp.c_str(), path.c_str()) == 0 ? 0 : errno;
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the no-replace rename: link() refuses an existing name too.
  if (::link(temp.c_str(), path.c_str()) != 0) return errno;
  ::unlink(temp.c_str());
  return 0;
}

// Flushes the folder's entry list, so that the rename itself is on disk.
int SyncFolder(const std::string& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno;
  return ::fsync(dir.get()) == 0 ? 0 : errno;
}

std::string SaveFile(const std::string& path, std::string_view bytes, Replace replace) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return OsErrorCause(EISDIR);
  // A hidden name next to the target: the rename must stay within one file system.
  std::string temp =
      (slash == std::string::npos ? "" : path.substr(0, slash + 1)) + "." + base + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));  // O_CREAT | O_EXCL, mode 0600
  if (fd.get() < 0) return OsErrorCause(errno);
  int err = ::fchmod(fd.get(), 0600) == 0 ? 0 : errno;  // whatever the umask
  if (err == 0) err = WriteAndSync(fd.get(), bytes);
  if (const int close_err = fd.Close(); err == 0) err = close_err;
  if (err == 0) err = MoveIntoPlace(temp, path, replace);
  if (err != 0) {
    ::unlink(temp.c_str());
    return OsErrorCause(err);
  }
  if (const int sync_err = SyncFolder(folder); sync_err != 0) return OsErrorCause(sync_err);
  return {};
}

}  // namespace

std::string WriteWholeFile(const std::string& path, std::string_view bytes) {
  return SaveFile(path, bytes, Replace::kAllowed);
}

std::string WriteNewFile(const std::string& path, std::string_view bytes) {
  return SaveFile(path, bytes, Replace::kNever);
}

}  // namespace kestrune::shell
