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
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>

#include "commands/deferred_signals.h"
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

std::variant<SecureString, std::string> ReadWholeFile(const std::string& path) {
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
  return content;
}

std::variant<SecureString, std::string> ReadWholeFileUtf8(const std::string& path) {
  auto read = ReadWholeFile(path);
  if (const auto* content = std::get_if<SecureString>(&read)) {
    if (!IsValidUtf8(*content)) return std::string("stream did not contain valid UTF-8");
  }
  return read;
}

namespace {

enum class Replace { kAllowed, kNever };

// The warning for a medium that does not keep the file's mode.
constexpr const char* kUnprotected =
    "此存储介质无法保护文件权限，其他用户可能读取该文件；请移至受保护的存储位置，或用后删除。";

// Sets mode 0600 whatever the umask, writes all of `bytes` to `fd` and
// flushes them to disk. Returns 0 or an error number. A medium that refuses
// the mode (FAT) is no failure: the mode read back afterwards tells.
int FillPrivately(int fd, std::string_view bytes) {
  (void)::fchmod(fd, 0600);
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

// Whether the saved file's mode, read back, is other than 0600.
bool ModeUnprotected(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return true;
  return (st.st_mode & 07777) != 0600;
}

// A short hidden name for a temporary, so that any name the folder accepts
// for the file itself, 255 bytes included, can be saved.
std::string TempName() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name = ".kr";
  for (int i = 0; i < 6; ++i) {
    name += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  }
  return name + ".tmp";
}

constexpr int kNameTries = 100;

// Gives the unnamed file `fd` the name `name` in the folder `dir`; fails with
// EEXIST when the name is taken. Returns 0 or an error number.
int LinkUnnamed(int fd, int dir, const std::string& name) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return errno;
  // No /proc: the descriptor itself (needs CAP_DAC_READ_SEARCH).
  return ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Moves the finished temporary `temp` to `name`, both in `dir`. Returns 0 or
// an error number.
int MoveIntoPlace(int dir, const std::string& temp, const std::string& name, Replace replace) {
  if (replace == Replace::kAllowed) {
    return ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
  }
  if (::renameat2(dir, temp.c_str(), dir, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the no-replace rename: link() refuses an existing name too.
  if (::linkat(dir, temp.c_str(), dir, name.c_str(), 0) == 0) {
    ::unlinkat(dir, temp.c_str(), 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  // Nor hard links (FAT): look, then rename. Only another writer racing for
  // the same name in these microseconds could be replaced.
  struct stat existing {};
  if (::fstatat(dir, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(dir, temp.c_str(), dir, name.c_str()) == 0 ? 0 : errno;
}

// Whether openat(O_TMPFILE) failed because the file system (or kernel) has
// no unnamed files, rather than for a cause that a named file would share.
bool NoUnnamedFiles(int error_number) {
  return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL;
}

SaveResult Failure(int error_number) { return {OsErrorCause(error_number), false, {}}; }

SaveResult SaveFile(const std::string& path, std::string_view bytes, Replace replace) {
  const std::size_t slash = path.rfind('/');
  const std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty() || base == "." || base == "..") return Failure(EISDIR);

  // The folder first: it must open for the final flush and take new files,
  // or nothing is created at all.
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return Failure(errno);
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    return Failure(errno);
  }
  struct stat target {};
  if (::fstatat(dir.get(), base.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(target.st_mode)) return Failure(EISDIR);
    if (replace == Replace::kNever) return Failure(EEXIST);
  } else if (errno != ENOENT) {
    return Failure(errno);
  }

  SaveResult result;
  std::optional<DeferredSignals> held;  // from the first named temporary on
  std::string temp;                     // the temporary's name while it has one
  int err = 0;
  Fd file(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (file.get() >= 0) {
    err = FillPrivately(file.get(), bytes);
    if (err == 0) result.unprotected = ModeUnprotected(file.get());
    if (err == 0 && replace == Replace::kNever) {
      err = LinkUnnamed(file.get(), dir.get(), base);
    } else if (err == 0) {
      // A name cannot replace another by linking: link to a temporary, then rename.
      held.emplace();
      for (int i = 0; i < kNameTries; ++i) {
        temp = TempName();
        err = LinkUnnamed(file.get(), dir.get(), temp);
        if (err != EEXIST) break;
      }
      if (err != 0) temp.clear();
      if (err == 0)
        err = ::renameat(dir.get(), temp.c_str(), dir.get(), base.c_str()) == 0 ? 0 : errno;
      if (err == 0) temp.clear();
    }
  } else if (NoUnnamedFiles(errno)) {
    held.emplace();
    int fd = -1;
    for (int i = 0; i < kNameTries && fd < 0; ++i) {
      temp = TempName();
      fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    Fd named(fd);
    if (fd < 0) {
      err = errno;
      temp.clear();
    } else {
      err = FillPrivately(fd, bytes);
      if (err == 0) result.unprotected = ModeUnprotected(fd);
      if (err == 0) err = named.Close();
      if (err == 0) err = MoveIntoPlace(dir.get(), temp, base, replace);
      if (err == 0) temp.clear();
    }
  } else {
    err = errno;
  }
  if (!temp.empty()) ::unlinkat(dir.get(), temp.c_str(), 0);
  held.reset();  // no temporary is left: held signals may end the process now
  if (err != 0) return Failure(err);

  // The file is in place: a failed flush of the folder is only a warning.
  if (::fsync(dir.get()) != 0) result.folder_flush_cause = OsErrorCause(errno);
  return result;
}

}  // namespace

std::vector<std::string> SaveWarnings(const SaveResult& result) {
  std::vector<std::string> lines;
  if (result.unprotected) lines.emplace_back(kUnprotected);
  if (!result.folder_flush_cause.empty()) {
    lines.push_back("文件已保存，但未能确认其已写入存储介质（" + result.folder_flush_cause +
                    "）；请先安全弹出存储介质再拔出。");
  }
  return lines;
}

SaveResult WriteWholeFile(const std::string& path, std::string_view bytes) {
  return SaveFile(path, bytes, Replace::kAllowed);
}

SaveResult WriteNewFile(const std::string& path, std::string_view bytes) {
  return SaveFile(path, bytes, Replace::kNever);
}

}  // namespace kestrune::shell
