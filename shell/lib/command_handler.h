// Receives the page's command calls from the web view and answers them.
#pragma once

#include <webkit2/webkit2.h>

#include "lib/commands.h"

namespace kestrune::shell {

// The name under which the page posts command calls
// (window.webkit.messageHandlers.kestrune).
inline constexpr const char* kCommandHandlerName = "kestrune";

// Registers the command handler on `content` for calls made from `view`.
// Only calls made while `view` shows an embedded page are run; the others are
// refused. Calls are run one at a time, in arrival order, on the main thread.
// `env` must outlive the view.
void InstallCommandHandler(WebKitUserContentManager* content, WebKitWebView* view,
                           const CommandEnv* env);

}  // namespace kestrune::shell
