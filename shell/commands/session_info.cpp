/*
 * Answers both questions by asking the kernel about a path, one through stat and the other through
 * the file system's type number.
 */
#include "commands/session_info.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <cerrno>

namespace kestrune::shell {

bool IsLiveSystem(const char* medium_folder) {
  struct stat st {};
  return stat(medium_folder, &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<bool> IsInMemoryFile(const std::string& path) {
  struct statfs fs {};
  int rc = 0;
  // A signal can interrupt statfs, so EINTR is retried; other errors give nullopt, not false.
  do {
    rc = statfs(path.c_str(), &fs);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::nullopt;
  switch (fs.f_type) {
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace kestrune::shell
