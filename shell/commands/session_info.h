// What the page may know of the session the window runs in: whether it is
// the live USB image's kiosk session.
#pragma once

namespace kestrune::shell {

// The environment variable that the live image's kiosk session sets to "1"
// for the window.
inline constexpr const char* kLiveImageVariable = "KESTRUNE_LIVE_IMAGE";

// Takes the variable's value as getenv returns it (null when unset). Returns
// true for exactly "1"; anything else, unset included, is no live image.
bool IsLiveImageValue(const char* value);

}  // namespace kestrune::shell
