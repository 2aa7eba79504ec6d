// Where the window may go: only the embedded pages are ever shown; links the
// page would open in a new window go to the system's default handler.
#pragma once

#include <string_view>

namespace kestrune::shell {

struct NavigationRequest {
  std::string_view uri;
  bool new_window = false;    // the page asked for a new window (target "_blank")
  bool link_click = false;    // started by activating a link
  unsigned mouse_button = 0;  // 0: none (keyboard), 1: primary, 2: middle, 3: secondary
  bool ctrl = false, shift = false, alt = false, meta = false;
};

enum class NavigationVerdict { kAllow, kOpenWithSystem, kRefuse };

// Returns true for addresses of the embedded pages (app://kestrune/...).
bool IsEmbeddedPageUri(std::string_view uri);

// Returns true for http, https, mailto and tel addresses (scheme case-insensitive).
bool IsSystemOpenedUri(std::string_view uri);

// Decides one navigation of the main frame or a subframe: a primary-button
// link activation without Alt or Meta that opens a new window or is made with
// Ctrl or Shift goes to the system when its scheme is http, https, mailto or
// tel; no new window is ever made; anything else may go only to the
// embedded pages.
NavigationVerdict DecideNavigation(const NavigationRequest& request);

}  // namespace kestrune::shell
