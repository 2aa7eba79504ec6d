#include "lib/view_limits.h"

#include <gdk/gdkkeysyms.h>

#include <array>
#include <string>

namespace kestrune::shell {
namespace {

struct RestartState {
  std::string start_uri;
  std::array<gint64, 3> recent{};  // monotonic times of the last restarts
};

// Cut, copy, paste and select all stay: users paste mnemonics. Everything
// else (back, forward, reload, stop, open link, inspect...) goes.
bool IsEditingAction(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return true;
    default:
      return false;
  }
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  GList* kept = nullptr;
  for (GList* i = webkit_context_menu_get_items(menu); i != nullptr; i = i->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(i->data);
    if (IsEditingAction(webkit_context_menu_item_get_stock_action(item))) {
      kept = g_list_append(kept, g_object_ref(item));
    }
  }
  webkit_context_menu_remove_all(menu);
  for (GList* i = kept; i != nullptr; i = i->next) {
    webkit_context_menu_append(menu, WEBKIT_CONTEXT_MENU_ITEM(i->data));
    g_object_unref(i->data);
  }
  const bool empty = kept == nullptr;
  g_list_free(kept);
  return empty ? TRUE : FALSE;  // TRUE: no menu at all
}

// Browser keys that navigate or reload. The view binds few of them itself;
// all are refused so that none can reach the page's history either.
bool IsNavigationKey(const GdkEventKey* event) {
  const guint mods = event->state & gtk_accelerator_get_default_mod_mask();
  switch (event->keyval) {
    case GDK_KEY_F5:
    case GDK_KEY_Back:
    case GDK_KEY_Forward:
    case GDK_KEY_Reload:
    case GDK_KEY_Refresh:
    case GDK_KEY_Stop:
    case GDK_KEY_HomePage:
      return true;
    case GDK_KEY_r:
    case GDK_KEY_R:
      return (mods & GDK_CONTROL_MASK) != 0;
    case GDK_KEY_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Left:
    case GDK_KEY_KP_Right:
    case GDK_KEY_Home:
      return (mods & GDK_MOD1_MASK) != 0;
    case GDK_KEY_bracketleft:
    case GDK_KEY_bracketright:
      return (mods & GDK_CONTROL_MASK) != 0;
    default:
      return false;
  }
}

gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
  return IsNavigationKey(event) ? TRUE : FALSE;
}

// Mouse buttons 8 and 9 are back and forward.
gboolean OnButton(GtkWidget*, GdkEventButton* event, gpointer) {
  return event->button == 8 || event->button == 9 ? TRUE : FALSE;
}

// The page's process ended (a crash, or the system's memory limit): load the
// start page again in a new one. A process that keeps ending at once is not
// restarted forever: after three restarts within half a minute the window
// stays as it is.
void OnWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* state = static_cast<RestartState*>(data);
  const gint64 now = g_get_monotonic_time();
  if (state->recent[0] != 0 && now - state->recent[0] < 30 * G_TIME_SPAN_SECOND) return;
  state->recent = {state->recent[1], state->recent[2], now};
  const std::string uri = state->start_uri + kRestartedQuery;
  webkit_web_view_load_uri(view, uri.c_str());
}

}  // namespace

void InstallViewLimits(WebKitWebView* view, const char* start_uri) {
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
  g_signal_connect(view, "key-press-event", G_CALLBACK(OnKeyPress), nullptr);
  g_signal_connect(view, "key-release-event", G_CALLBACK(OnKeyPress), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(OnButton), nullptr);
  g_signal_connect(view, "button-release-event", G_CALLBACK(OnButton), nullptr);
  auto* state = new RestartState{start_uri, {}};  // lives as long as the view
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), state);
}

}  // namespace kestrune::shell
