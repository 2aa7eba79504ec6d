// What the page may know of the session the window runs in: whether it is
// the live USB image, and whether a saved file lives only in memory there.
#pragma once

#include <optional>
#include <string>

namespace kestrune::shell {

// Where the live system's boot scripts keep the boot medium (or, when it was
// copied to memory at boot, that copy) from the initramfs on. The window reads
// no setting: whether it runs in the live image is this fact of the system.
inline constexpr const char* kLiveMediumFolder = "/run/live/medium";

// Takes the path of the live medium's folder. Returns true when it is a
// folder (symbolic links followed), so the system was booted from a live
// medium; false when it is missing, is no folder or cannot be examined.
bool IsLiveSystem(const char* medium_folder);

// Takes the path of a saved file. Returns true when the file system holding it
// keeps its files in memory only (tmpfs, ramfs, or an overlay, which in the live
// image has its writable layer in memory), so the file is lost at power-off;
// false for any other file system, such as a stick's; nothing when the path
// cannot be examined.
std::optional<bool> IsInMemoryFile(const std::string& path);

}  // namespace kestrune::shell
