#include "lib/run.h"

#include <gtk/gtk.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bridge/core_bridge.h"
#include "lib/app_config.h"
#include "lib/commands.h"
#include "lib/dialogs.h"
#include "lib/embedded.h"
#include "lib/launch_options.h"
#include "lib/main_window.h"
#include "lib/startup_thread.h"

namespace kestrune::shell {
namespace {

[[noreturn]] void Fatal(const std::string& message, int status) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(status);
}

// Nothing of this process's memory (mnemonics, keys) may end up in a core file.
void DisableCoreDumps() {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
}

// The platform would leave traces in the user's home: the file chooser keeps
// its settings (window size, sorting) in the desktop's settings store, and the
// graphics driver creates its shader cache. Keep the one in memory and turn
// the other off, for this process and the web view's helper processes. Runs
// before any thread exists (setenv is not thread-safe).
void KeepPlatformStateInMemory() {
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  g_setenv("MESA_SHADER_CACHE_DISABLE", "true", TRUE);
}

// Keeps the file choosers' list of recent files out of the user's home.
// Turning the list off is not enough: GTK rewrites the file whenever its list
// changes (and turned off, rewrites it empty, erasing the user's own list),
// and once more when gtk_main returns. The change handler is replaced by one
// that keeps the list in memory, and the event loop is a plain GLib loop.
void KeepRecentFilesInMemory(GtkRecentManager*) {}

void QuietPlatformSettings() {
  g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
  auto* recent = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
  recent->changed = KeepRecentFilesInMemory;  // the class stays referenced for the process
}

}  // namespace

int run(int argc, char** argv) {
  DisableCoreDumps();
  KeepPlatformStateInMemory();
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
  QuietPlatformSettings();
  g_set_prgname("kestrune-recovery");
  g_set_application_name(std::string(config->product_name).c_str());

  static const CoreBridge core(LinkedCoreApi());
  static const CommandEnv env{core, NativeFileDialogs()};
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  OpenMainWindow(*config, options, &env, loop);
  g_main_loop_run(loop);
  return 0;
}

}  // namespace kestrune::shell
