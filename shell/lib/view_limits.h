// What the user can do to the web view itself: the context menu offers only
// editing, no key or mouse button navigates or reloads, and a crashed page
// process is replaced by the start page.
#pragma once

#include <webkit2/webkit2.h>

namespace kestrune::shell {

// The query the start page is loaded with after its process ended; the
// welcome page then says in one line that it had to restart.
inline constexpr const char* kRestartedQuery = "?restarted=1";

// Installs the limits on `view`, whose start page is `start_uri` (kept as a
// copy). The view must live as long as the process.
void InstallViewLimits(WebKitWebView* view, const char* start_uri);

}  // namespace kestrune::shell
