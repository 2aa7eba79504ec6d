// WebDriver control of the window, for the automation build's tests.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace kestrune::shell {

// Lets a WebDriver session drive `view` (which must have been created as
// controlled by automation): the session gets the application's name and
// version, its one browsing context is `view`, and closing that context
// closes `window`.
void EnableAutomation(WebKitWebContext* context, WebKitWebView* view, GtkWidget* window);

}  // namespace kestrune::shell
