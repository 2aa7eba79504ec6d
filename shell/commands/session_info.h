// What the page may know of the session the window runs in: whether it is
// the live USB image's kiosk session, and whether a saved file lives only in
// memory there.
#pragma once

#include <optional>
#include <string>

namespace kestrune::shell {

// The environment variable that the live image's kiosk session sets to "1"
// for the window.
inline constexpr const char* kLiveImageVariable = "KESTRUNE_LIVE_IMAGE";

// Takes the variable's value as getenv returns it (null when unset). Returns
// true for exactly "1"; anything else, unset included, is no live image.
bool IsLiveImageValue(const char* value);

// Takes the path of a saved file. Returns true when the file system holding it
// keeps its files in memory only (tmpfs, ramfs, or an overlay, which in the live
// image has its writable layer in memory), so the file is lost at power-off;
// false for any other file system, such as a stick's; nothing when the path
// cannot be examined.
std::optional<bool> IsInMemoryFile(const std::string& path);

}  // namespace kestrune::shell
