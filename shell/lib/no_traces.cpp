#include "lib/no_traces.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gsettingsbackend.h>
#include <gtk/gtk.h>

namespace kestrune::shell {
namespace {

// The list of recent files: turning it off is not enough. GTK rewrites the
// file whenever its list changes (and, turned off, rewrites it empty, which
// erases the user's own list), and once more when gtk_main returns. Its change
// handler is where the file is written; this one keeps the list in memory.
void KeepRecentFilesInMemory(GtkRecentManager*) {}

}  // namespace

void KeepCachesAndSettingsInMemory() {
  // Mesa creates its cache even when nothing is drawn with the GPU.
  g_setenv("MESA_SHADER_CACHE_DISABLE", "true", TRUE);
  // Every settings object of this process and of the web view's processes
  // (they inherit the environment) lives in memory: the desktop's settings
  // store would otherwise create its files under the user's folders.
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
}

void KeepToolkitStateInMemory() {
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-recent-files-enabled", FALSE, nullptr);
  auto* recent = static_cast<GtkRecentManagerClass*>(g_type_class_ref(GTK_TYPE_RECENT_MANAGER));
  recent->changed = KeepRecentFilesInMemory;  // the class stays referenced for the process

  // The file chooser saves its window size and sorting in the desktop's
  // settings store. It takes its settings object from the toolkit settings
  // (under this key) and creates one only when none is there, so one on an
  // in-memory store is put there first.
  GSettingsBackend* memory = g_memory_settings_backend_new();
  GSettings* chooser = g_settings_new_with_backend("org.gtk.Settings.FileChooser", memory);
  g_settings_delay(chooser);
  g_object_set_qdata_full(G_OBJECT(settings),
                          g_quark_from_static_string("-gtk-file-chooser-settings"), chooser,
                          g_object_unref);
  g_object_unref(memory);
}

}  // namespace kestrune::shell
