/*
 * Settles WebKit's policy questions for the view and cancels downloads in its context.
 * OnDecidePolicy judges a response by its MIME type; for a navigation or a new window it packs the
 * action into a NavigationRequest, asks DecideNavigation for a verdict and carries that out. The
 * handlers share no state.
 */
#include "lib/navigation.h"

#include "lib/navigation_rules.h"

namespace kestrune::shell {
namespace {

// The link opener: the system's default handler for the address. Failures
// are the system's business; the window stays as it is either way.
void OpenWithSystem(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) g_clear_error(&error);
}

// The request borrows `uri` as a view, so the string must outlive it; OnDecidePolicy uses both
// within one call.
NavigationRequest DescribeNavigation(WebKitNavigationAction* action, bool new_window,
                                     const char* uri) {
  const guint mods = webkit_navigation_action_get_modifiers(action);
  NavigationRequest r;
  r.uri = uri;
  r.new_window = new_window;
  r.link_click =
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  r.mouse_button = webkit_navigation_action_get_mouse_button(action);
  r.ctrl = (mods & GDK_CONTROL_MASK) != 0;
  r.shift = (mods & GDK_SHIFT_MASK) != 0;
  r.alt = (mods & GDK_MOD1_MASK) != 0;
  // Super counts as Meta too, so a link clicked with either held is not handed to the system.
  r.meta = (mods & (GDK_META_MASK | GDK_SUPER_MASK)) != 0;
  return r;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // A response the view cannot show would become a download.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    // FALSE leaves the decision to WebKit's default handling; TRUE tells it that the decision was
    // made here.
    return FALSE;
  }
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  // A null address becomes an empty one, which matches neither a system scheme nor an embedded
  // page and is refused, so OpenWithSystem never receives null.
  switch (DecideNavigation(DescribeNavigation(action, new_window, uri ? uri : ""))) {
    case NavigationVerdict::kAllow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::kOpenWithSystem:
      webkit_policy_decision_ignore(decision);
      OpenWithSystem(uri);
      break;
    case NavigationVerdict::kRefuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* download, gpointer) {
  // The tool writes nothing but the file the user saves through the command.
  webkit_download_cancel(download);
}

}  // namespace

void InstallNavigationPolicy(WebKitWebView* view, WebKitWebContext* context) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
  g_signal_connect(context, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
}

}  // namespace kestrune::shell
