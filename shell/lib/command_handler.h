// Receives the page's command calls from the web view and answers them.
#pragma once

#include <webkit2/webkit2.h>

#include "commands/commands.h"

namespace kestrune::shell {

// The name under which the page posts command calls
// (window.webkit.messageHandlers.kestrune).
inline constexpr const char* kCommandHandlerName = "kestrune";

// Registers the command handler on `content` for calls made from `view`.
// Only calls made while `view` shows an embedded page are run; the others are
// refused. Calls are run one at a time, in arrival order, from the main loop;
// a recovery's core work runs on a worker thread meanwhile, and its progress
// and stop calls (AnswerAtOnce) are answered at once, out of line. `env` must
// outlive the process's end.
void InstallCommandHandler(WebKitUserContentManager* content, WebKitWebView* view,
                           const CommandEnv* env);

// For the end of the application, after the main loop has stopped: stops a
// recovery in progress between chunks and waits for it, then drops (wipes) its answer and every
// call still queued, unanswered.
void EndCommandHandling();

}  // namespace kestrune::shell
