#include "commands/file_io.h"

#include <fcntl.h>
#include <sodium.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "commands/deferred_signals.h"
#include "commands/save_temporaries.h"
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

// A key and nonce made for one save and held only in this process's (wiping)
// memory: the XChaCha20 stream under them seals a temporary's content.
class Seal {
 public:
  // Bytes sealed per call of Apply: a whole number of the stream's blocks.
  static constexpr std::size_t kChunk = std::size_t{64} * 1024;

  Seal() : key_(crypto_stream_xchacha20_KEYBYTES, '\0') {
    randombytes_buf(key_.data(), key_.size());
    randombytes_buf(nonce_.data(), nonce_.size());
  }

  // Seals `plain` (at most kChunk bytes, lying at byte `offset` of the file,
  // a multiple of 64) into `out`; returns the sealed bytes. Sealed bytes are
  // unsealed the same way (the stream is XORed in).
  std::string_view Apply(std::string_view plain, off_t offset, char* out) const {
    crypto_stream_xchacha20_xor_ic(
        reinterpret_cast<unsigned char*>(out), reinterpret_cast<const unsigned char*>(plain.data()),
        plain.size(), nonce_.data(), static_cast<std::uint64_t>(offset) / 64,
        reinterpret_cast<const unsigned char*>(key_.data()));
    return {out, plain.size()};
  }

 private:
  SecureString key_;
  std::array<unsigned char, crypto_stream_xchacha20_NONCEBYTES> nonce_{};
};

// The error number standing for a producer that abandoned its save.
constexpr int kAbandoned = -1;

// Writes all of `bytes` to `fd` from byte `offset` on. Returns 0 or an error
// number.
int WriteAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return 0;
}

// Reads exactly `size` bytes of `fd` from byte `offset` on into `out`.
// Returns 0 or an error number (EIO when the file ends first).
int ReadAllAt(int fd, char* out, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, out, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    out += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

// The two chunk buffers of a sealed save, made before its temporary so that
// no allocation can fail once files exist: clear content (wiping memory) and
// sealed bytes.
struct ChunkBuffers {
  SecureString clear = SecureString(Seal::kChunk, '\0');
  std::vector<char> sealed = std::vector<char>(Seal::kChunk);
};

// Writes the pieces of a content to a file from its start: as they come, or,
// given a Seal, sealed a chunk at a time, so that each sealing starts at a
// multiple of Seal::kChunk (and so of 64) whatever the pieces' sizes. Keeps
// the first write's error and writes nothing after it.
class ContentWriter {
 public:
  // Writes to `fd` in the clear.
  explicit ContentWriter(int fd) : fd_(fd) {}
  // Writes to `fd` sealed under `seal`; both outlive the writer.
  ContentWriter(int fd, const Seal& seal, ChunkBuffers& buffers)
      : fd_(fd), seal_(&seal), buffers_(&buffers) {}

  // The sink's step: writes (or buffers) `piece`; false once a write failed.
  bool Take(std::string_view piece) {
    if (error_ != 0) return false;
    if (seal_ == nullptr) {
      error_ = WriteAllAt(fd_, piece, size_);
      if (error_ == 0) size_ += static_cast<off_t>(piece.size());
      return error_ == 0;
    }
    char* const pending = buffers_->clear.data();
    while (!piece.empty() && error_ == 0) {
      if (pending_ == 0 && piece.size() >= Seal::kChunk) {
        // A whole chunk in the piece: sealed from there, with no copy.
        error_ = WriteSealed(piece.substr(0, Seal::kChunk));
        piece.remove_prefix(Seal::kChunk);
        continue;
      }
      const std::size_t n = std::min(Seal::kChunk - pending_, piece.size());
      std::memcpy(pending + pending_, piece.data(), n);
      pending_ += n;
      piece.remove_prefix(n);
      if (pending_ == Seal::kChunk) error_ = FlushPending();
    }
    return error_ == 0;
  }

  // Writes what is still buffered. Returns 0 or the first write's error.
  int Finish() {
    if (error_ == 0 && pending_ > 0) error_ = FlushPending();
    return error_;
  }

  // 0, or the error number of the write that failed.
  int error() const { return error_; }

  // The bytes written so far.
  off_t size() const { return size_; }

 private:
  // Seals `plain` (at most Seal::kChunk bytes) and writes it at the end.
  int WriteSealed(std::string_view plain) {
    const int err = WriteAllAt(fd_, seal_->Apply(plain, size_, buffers_->sealed.data()), size_);
    if (err == 0) size_ += static_cast<off_t>(plain.size());
    return err;
  }
  int FlushPending() {
    const int err = WriteSealed({buffers_->clear.data(), pending_});
    sodium_memzero(buffers_->clear.data(), pending_);
    pending_ = 0;
    return err;
  }

  int fd_;
  const Seal* seal_ = nullptr;
  ChunkBuffers* buffers_ = nullptr;
  std::size_t pending_ = 0;  // clear bytes in buffers_->clear
  off_t size_ = 0;
  int error_ = 0;
};

// Sets mode 0600 whatever the umask, has `produce` write the content through
// `writer` and flushes it to disk. Returns 0, the error number of a failed
// write, or kAbandoned. A medium that refuses the mode (FAT) is no failure:
// the mode read back afterwards tells.
int FillPrivately(int fd, const ContentProducer& produce, ContentWriter& writer) {
  (void)::fchmod(fd, 0600);
  const bool produced = produce([&writer](std::string_view piece) { return writer.Take(piece); });
  if (!produced) return writer.error() != 0 ? writer.error() : kAbandoned;
  const int err = writer.Finish();
  if (err != 0) return err;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Writes the clear content over the sealed bytes that make up the first
// `size` bytes of a file, a chunk at a time: each chunk is read back through
// `from`, unsealed under `seal` into wiping memory and written through `to`
// (the same file) at the same offset, so the clear content is never held
// whole. Returns 0 or an error number.
int UnsealInPlace(int from, int to, off_t size, const Seal& seal, ChunkBuffers& buffers) {
  int err = 0;
  for (off_t offset = 0; offset < size && err == 0; offset += static_cast<off_t>(Seal::kChunk)) {
    const auto n =
        static_cast<std::size_t>(std::min(size - offset, static_cast<off_t>(Seal::kChunk)));
    err = ReadAllAt(from, buffers.sealed.data(), n, offset);
    if (err != 0) break;
    err = WriteAllAt(to, seal.Apply({buffers.sealed.data(), n}, offset, buffers.clear.data()),
                     offset);
    sodium_memzero(buffers.clear.data(), n);
  }
  return err;
}

// Whether the saved file's mode, read back, is other than 0600.
bool ModeUnprotected(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return true;
  return (st.st_mode & 07777) != 0600;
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

// Gives the complete unnamed file `fd` the name `name` in `dir`. A link
// cannot replace a file, and a temporary name would be a second name for the
// content; so to replace, the old file is removed and the new one linked in
// its place, with SIGINT, SIGTERM, SIGHUP and SIGQUIT held in between. Returns
// 0 or an error number.
int NameUnnamed(int fd, int dir, const std::string& name, Replace replace) {
  int err = LinkUnnamed(fd, dir, name);
  if (err != EEXIST || replace == Replace::kNever) return err;
  const DeferredSignals held;
  for (int i = 0; i < kNameTries && err == EEXIST; ++i) {
    if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT) return errno;
    err = LinkUnnamed(fd, dir, name);
  }
  return err;
}

// Moves the temporary `temp` to `name`, both in `dir`. Returns 0 or an error
// number.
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

// Returns 0 when the descriptors `a` and `b` are of one file, EBUSY when
// they are of two, or the error number of a failed fstat.
int CompareFiles(int a, int b) {
  struct stat sa {
  }, sb{};
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0) return errno;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino ? 0 : EBUSY;
}

// Saves the content `produce` writes as `name` in `dir` where the file
// system has no unnamed files (FAT). The content goes first to a hidden
// temporary, sealed under a key that exists only in this process's memory;
// the sealed temporary is moved to `name`, and only then is the content,
// read back and unsealed a chunk at a time, written over it in the clear. So
// a named file holds, at every moment, the old file, the new one complete, or
// sealed bytes that nobody can read once the process is gone (or, while the
// clear writes are under way, the new content's beginning before sealed
// bytes). The temporary is locked (flock) against WipeLeftoverTemporaries of
// another save, and SIGINT, SIGTERM, SIGHUP and SIGQUIT wait until the end.
// Sets `*unprotected` from the mode read back. Returns 0, an error number or
// kAbandoned; on failure, or when `produce` throws (rethrown), no file is left
// under `name`, or the old one is.
int SaveSealed(int dir, const std::string& name, const ContentProducer& produce, Replace replace,
               bool* unprotected) {
  const DeferredSignals held;
  // The key and the buffers first: nothing can fail for memory once the
  // temporary exists. The key lives until the clear content is written back.
  const Seal seal;
  ChunkBuffers buffers;
  std::string temp;
  int fd = -1;
  for (int i = 0; i < kNameTries && fd < 0; ++i) {
    temp = NewTemporaryName();
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return errno;
  Fd file(fd);
  (void)::flock(fd, LOCK_EX);  // where flock works, a clean-up leaves the file alone
  ContentWriter writer(fd, seal, buffers);
  int err = 0;
  try {
    err = FillPrivately(fd, produce, writer);
  } catch (...) {
    ::unlinkat(dir, temp.c_str(), 0);
    throw;
  }
  if (err == 0) *unprotected = ModeUnprotected(fd);
  if (err == 0) err = MoveIntoPlace(dir, temp, name, replace);
  if (err != 0) {
    ::unlinkat(dir, temp.c_str(), 0);
    return err;
  }
  // Opened again by its new name: a FUSE medium (fusefat) drops writes made
  // through a descriptor opened under the old one, and those made through a
  // descriptor that also reads; so the sealed bytes are read through one of
  // their own.
  Fd moved(::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
  if (moved.get() < 0) return errno;  // the name is not ours to remove
  // EBUSY: another process put a file under the name meanwhile.
  err = CompareFiles(fd, moved.get());
  if (err == EBUSY) return err;
  Fd sealed(err == 0 ? ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1);
  if (err == 0 && sealed.get() < 0) err = errno;
  if (err == 0) err = CompareFiles(fd, sealed.get());
  if (err == EBUSY) return err;
  if (err == 0) err = UnsealInPlace(sealed.get(), moved.get(), writer.size(), seal, buffers);
  if (err == 0 && ::fsync(moved.get()) != 0) err = errno;
  if (err == 0) err = moved.Close();
  // The old file is gone already: a new one that may not be whole goes too.
  if (err != 0) ::unlinkat(dir, name.c_str(), 0);
  return err;
}

// Whether openat(O_TMPFILE) failed because the file system (or kernel) has
// no unnamed files, rather than for a cause that a named file would share.
bool NoUnnamedFiles(int error_number) {
  return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL;
}

SaveResult Failure(int error_number) {
  if (error_number == kAbandoned) return {kSaveAbandoned, false, {}, {}};
  return {OsErrorCause(error_number), false, {}, {}};
}

// The producer of a content held whole: one piece.
ContentProducer Whole(std::string_view bytes) {
  return [bytes](const ContentSink& sink) { return sink(bytes); };
}

SaveResult SaveFile(const std::string& path, const ContentProducer& produce, Replace replace) {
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
  result.wiped_temporaries = WipeLeftoverTemporaries(dir.get());
  int err = 0;
  Fd file(::openat(dir.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (file.get() >= 0) {
    // Unnamed until complete: the content never has any other name.
    ContentWriter writer(file.get());
    err = FillPrivately(file.get(), produce, writer);
    if (err == 0) result.unprotected = ModeUnprotected(file.get());
    if (err == 0) err = NameUnnamed(file.get(), dir.get(), base, replace);
  } else if (NoUnnamedFiles(errno)) {
    err = SaveSealed(dir.get(), base, produce, replace, &result.unprotected);
  } else {
    err = errno;
  }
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
  if (!result.wiped_temporaries.empty()) {
    std::string names;
    for (const std::string& name : result.wiped_temporaries) {
      names += (names.empty() ? "" : "、") + name;
    }
    lines.push_back("此文件夹中有之前中断的保存留下的临时文件，已擦除并删除: " + names);
  }
  return lines;
}

SaveResult WriteWholeFile(const std::string& path, std::string_view bytes) {
  return SaveFile(path, Whole(bytes), Replace::kAllowed);
}

SaveResult WriteNewFile(const std::string& path, std::string_view bytes) {
  return SaveFile(path, Whole(bytes), Replace::kNever);
}

SaveResult WriteWholeFileFrom(const std::string& path, const ContentProducer& produce) {
  return SaveFile(path, produce, Replace::kAllowed);
}

SaveResult WriteNewFileFrom(const std::string& path, const ContentProducer& produce) {
  return SaveFile(path, produce, Replace::kNever);
}

}  // namespace kestrune::shell
