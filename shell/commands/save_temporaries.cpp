#include "commands/save_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace kestrune::shell {
namespace {

constexpr std::string_view kPrefix = ".kr";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kRandomChars = 6;

// Overwrites the first `size` bytes of `fd` with zeros and flushes them.
// Returns whether every byte was written and flushed.
bool Zero(int fd, off_t size) {
  static const std::array<char, std::size_t{64} * 1024> zeros{};
  off_t at = 0;
  while (at < size) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<off_t>(size - at, static_cast<off_t>(zeros.size())));
    const ssize_t n = ::pwrite(fd, zeros.data(), want, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
  }
  return ::fsync(fd) == 0;
}

// Wipes and removes the temporary `name` in `dir`, unless a live save holds
// it or it is not a regular file. Returns whether it was removed.
bool WipeOne(int dir, const char* name) {
  const int fd = ::openat(dir, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat st {};
  // A file system without flock cannot hold a save's temporary either.
  const bool free_to_take = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno == ENOLCK ||
                            errno == EOPNOTSUPP || errno == EINVAL;
  if (free_to_take && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && Zero(fd, st.st_size)) {
    removed = ::unlinkat(dir, name, 0) == 0;
  }
  ::close(fd);  // also gives the lock back
  return removed;
}

}  // namespace

std::string NewTemporaryName() {
  static constexpr std::string_view kAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string name(kPrefix);
  for (std::size_t i = 0; i < kRandomChars; ++i) {
    name += kAlphabet[randombytes_uniform(static_cast<std::uint32_t>(kAlphabet.size()))];
  }
  return name.append(kSuffix);
}

bool IsTemporaryName(std::string_view name) {
  if (name.size() != kPrefix.size() + kRandomChars + kSuffix.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = lower(name[i]);
    if (i < kPrefix.size()) {
      if (c != kPrefix[i]) return false;
    } else if (i < kPrefix.size() + kRandomChars) {
      if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    } else if (c != kSuffix[i - kPrefix.size() - kRandomChars]) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> WipeLeftoverTemporaries(int dir) {
  std::vector<std::string> removed;
  // The listing reads through a descriptor of its own: closedir closes it.
  const int listing = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return removed;
  DIR* entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return removed;
  }
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(entries)) {
    if (IsTemporaryName(entry->d_name)) found.emplace_back(entry->d_name);
  }
  ::closedir(entries);
  for (const std::string& name : found) {
    if (WipeOne(dir, name.c_str())) removed.push_back(name);
  }
  return removed;
}

}  // namespace kestrune::shell
