#include "lib/run.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge/core_bridge.h"
#include "commands/commands.h"
#include "commands/dialogs.h"
#include "commands/session_info.h"
#include "lib/app_config.h"
#include "lib/command_handler.h"
#include "lib/embedded.h"
#include "lib/launch_options.h"
#include "lib/main_window.h"
#include "lib/no_traces.h"
#include "lib/startup_thread.h"

namespace kestrune::shell {
namespace {

[[noreturn]] void Fatal(const std::string& message, int status) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(status);
}

}  // namespace

int run(int argc, char** argv) {
  KeepCachesAndSettingsInMemory();
  const LaunchOptions options = ReadLaunchOptions(argc, argv);

  // The static context: configuration and the embedded resources, built on
  // a start-up thread with a large stack and finished before the window.
  const AppConfig* config = nullptr;
  std::string context_error;
  const bool started = RunOnStartupThread([&] {
    config = &StaticAppConfig();
    context_error = RegisterEmbeddedResources();
  });
  if (!started) Fatal("fatal: failed to spawn the start-up thread with an 8 MiB stack", 1);
  if (!context_error.empty()) {
    Fatal("failed to build the application context: " + context_error, 101);
  }

  // GTK reads no command line here: the product takes none.
  if (!gtk_init_check(nullptr, nullptr)) {
    Fatal("fatal: error while running the application: cannot open a display", 1);
  }
  KeepToolkitStateInMemory();
  g_set_prgname("kestrune-recovery");
  g_set_application_name(std::string(config->product_name).c_str());

  static const CoreBridge core(LinkedCoreApi());
  static RecoveryRunState run_state;
  // Looked at once: the system does not change while the window lives.
  static const CommandEnv env{core, NativeFileDialogs(), &run_state,
                              IsLiveSystem(kLiveMediumFolder)};
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  OpenMainWindow(*config, options, &env, loop);
  g_main_loop_run(loop);
  // The window is closed. Let it vanish now; a recovery in progress stops
  // after the chunks under way (a fraction of a second), its answer is wiped
  // and, the page that would have saved it being gone, nothing is written.
  gdk_display_flush(gdk_display_get_default());
  EndCommandHandling();
  return 0;
}

}  // namespace kestrune::shell
