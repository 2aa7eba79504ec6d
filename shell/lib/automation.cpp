/*
 * Connects WebKit's automation signals to a window that already exists: a starting session is
 * given the application's name and version and a handler that supplies the view, and closing that
 * view destroys the window.
 */
#include "lib/automation.h"

#include <string>

#include "kestrune_version.h"
#include "lib/app_config.h"

namespace kestrune::shell {
namespace {

// Returns the view passed as user data instead of creating one, so repeated requests get the same
// view.
WebKitWebView* OnCreateWebView(WebKitAutomationSession*, gpointer view) {
  return WEBKIT_WEB_VIEW(view);
}

void OnAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
  const AppConfig& config = StaticAppConfig();
  WebKitApplicationInfo* info = webkit_application_info_new();
  // A string_view promises no terminating null, so a temporary string supplies one for this call.
  webkit_application_info_set_name(info, std::string(config.product_name).c_str());
  webkit_application_info_set_version(info, KESTRUNE_VERSION_MAJOR, KESTRUNE_VERSION_MINOR,
                                      KESTRUNE_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(OnCreateWebView), view);
}

void OnViewClose(WebKitWebView*, gpointer window) { gtk_widget_destroy(GTK_WIDGET(window)); }

}  // namespace

void EnableAutomation(WebKitWebContext* context, WebKitWebView* view, GtkWidget* window) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(OnAutomationStarted), view);
  g_signal_connect(view, "close", G_CALLBACK(OnViewClose), window);
}

}  // namespace kestrune::shell
