// The application's one window and its web view.
#pragma once

#include <glib.h>

#include "commands/commands.h"
#include "lib/app_config.h"
#include "lib/launch_options.h"

namespace kestrune::shell {

// Creates the window `main` with its web view on the embedded pages, wires
// the commands, navigation policy, link opener and file drops, loads the
// entry page and shows the window; closing it quits `loop`. Needs an
// initialised GTK on the main thread; `env` must outlive the window.
void OpenMainWindow(const AppConfig& config, const LaunchOptions& options, const CommandEnv* env,
                    GMainLoop* loop);

}  // namespace kestrune::shell
