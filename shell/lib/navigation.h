// Keeps the web view on the embedded pages and hands outside links to the
// system's default handler.
#pragma once

#include <webkit2/webkit2.h>

namespace kestrune::shell {

// Connects the navigation and response policies to `view` and refuses every
// download of `context`.
void InstallNavigationPolicy(WebKitWebView* view, WebKitWebContext* context);

}  // namespace kestrune::shell
