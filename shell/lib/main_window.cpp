#include "lib/main_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "lib/automation.h"
#include "lib/command_handler.h"
#include "lib/embedded.h"
#include "lib/file_drop.h"
#include "lib/navigation.h"
#include "lib/page_scripts.h"
#include "lib/view_limits.h"

namespace kestrune::shell {
namespace {

// Nothing of a run is kept: no cookies, storage or cache on disk.
WebKitWebContext* MakeWebContext() {
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  const std::string scheme(kEmbeddedScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), ServeEmbeddedPage, nullptr,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Pages served from the executable are a secure context, like https.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  return context;
}

WebKitSettings* MakeSettings() {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // Software rendering: a few form pages need no GPU, and the graphics
  // drivers' shader caches would otherwise be written into the user's home.
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return settings;
}

void SetWindowIcons(GtkWindow* window) {
  GList* icons = nullptr;
  for (const char* name : {"32x32.png", "128x128.png"}) {
    const std::string path = std::string(kShellRoot) + "/icons/" + name;
    if (GdkPixbuf* icon = gdk_pixbuf_new_from_resource(path.c_str(), nullptr)) {
      icons = g_list_append(icons, icon);
    }
  }
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace

void OpenMainWindow(const AppConfig& config, const LaunchOptions& options, const CommandEnv* env,
                    GMainLoop* loop) {
  WebKitWebContext* context = MakeWebContext();
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  InstallPageScripts(content);
  WebKitSettings* settings = MakeSettings();

  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, "settings",
      settings, "is-controlled-by-automation", options.automation ? TRUE : FALSE, nullptr));
  InstallCommandHandler(content, view, env);
  InstallNavigationPolicy(view, context);
  InstallFileDrop(view);
  g_object_unref(settings);  // the view keeps both
  g_object_unref(content);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(window, std::string(config.window.label).c_str());
  gtk_window_set_role(GTK_WINDOW(window), std::string(config.window.label).c_str());
  gtk_window_set_title(GTK_WINDOW(window), std::string(config.window.title).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), config.window.width, config.window.height);
  gtk_window_set_resizable(GTK_WINDOW(window), config.window.resizable);
  SetWindowIcons(GTK_WINDOW(window));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect_swapped(window, "destroy", G_CALLBACK(g_main_loop_quit), loop);

  if (options.automation) EnableAutomation(context, view, window);
  g_object_unref(context);  // the view keeps it

  // The entry page is served at the root address, the pages' first route.
  const std::string entry = std::string(kEmbeddedOrigin) + "/";
  InstallViewLimits(view, entry.c_str());
  webkit_web_view_load_uri(view, entry.c_str());
  gtk_widget_show_all(window);
}

}  // namespace kestrune::shell
