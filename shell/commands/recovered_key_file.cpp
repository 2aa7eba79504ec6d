/*
 * Tells an age file from a plain one by its first bytes, and decrypts the former. The test on text
 * in memory and the test on a path share one rule, so that a file is judged alike either way.
 */
#include "commands/recovered_key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "commands/file_io.h"
#include "common/age_file.h"
#include "common/age_header.h"

namespace kestrune::shell {

bool IsAgeFileText(std::string_view text) {
  return text.starts_with(age::kVersionLine) && text.size() > age::kVersionLine.size() &&
         text[age::kVersionLine.size()] == '\n';
}

std::variant<bool, std::string> KeyFileIsEncrypted(const std::string& path) {
  // O_NONBLOCK: a FIFO put in the file's place is refused, never waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return OsErrorCause(errno);
  // Closes the descriptor on every return below.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  if (::fstat(fd, &info) != 0) return OsErrorCause(errno);
  // Opening a folder read-only succeeds, so its error is made here by hand.
  if (S_ISDIR(info.st_mode)) return OsErrorCause(EISDIR);
  if (!S_ISREG(info.st_mode)) return std::string("not a regular file");
  // The version line and its line feed; a plain file's header is no secret.
  char head[age::kVersionLine.size() + 1];
  // read may give fewer bytes than asked, so the loop gathers until the head is full or the file
  // ends. A file shorter than the head leaves `got` too small for the version line and its line
  // feed, and counts as plain.
  std::size_t got = 0;
  while (got < sizeof head) {
    const ssize_t n = ::read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return OsErrorCause(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return IsAgeFileText(std::string_view(head, got));
}

std::variant<SecureString, std::string> DecryptKeyFile(std::string_view file,
                                                       std::string_view passphrase) {
  auto opened = age::Decrypt(file, passphrase);
  if (const auto* failure = std::get_if<age::Failure>(&opened)) {
    return "解密失败: " + failure->message;
  }
  return std::move(std::get<SecureString>(opened));
}

}  // namespace kestrune::shell
