/*
 * Judges a navigation by string and flag tests alone: DecideNavigation first picks out clicks for
 * the system, then refuses new windows, and allows the rest if it is an embedded page.
 */
#include "lib/navigation_rules.h"

#include <array>
#include <cctype>

#include "lib/app_config.h"

namespace kestrune::shell {
namespace {

// `prefix` must be lower case, since just `s` is folded.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool IsEmbeddedPageUri(std::string_view uri) {
  if (!uri.starts_with(kEmbeddedOrigin)) return false;
  const std::string_view rest = uri.substr(kEmbeddedOrigin.size());
  // A longer host name that merely begins with the origin fails here.
  return rest.empty() || rest.front() == '/';
}

bool IsSystemOpenedUri(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> kSchemes = {
      "http:", "https:", "mailto:", "tel:"};
  for (const auto scheme : kSchemes) {
    if (StartsWithNoCase(uri, scheme)) return true;
  }
  return false;
}

NavigationVerdict DecideNavigation(const NavigationRequest& r) {
  // A Ctrl-click on an embedded page passes this test but not the scheme test, so it loads in the
  // view.
  const bool opener_click = r.link_click && r.mouse_button <= 1 && !r.alt && !r.meta &&
                            (r.new_window || r.ctrl || r.shift);
  if (opener_click && IsSystemOpenedUri(r.uri)) return NavigationVerdict::kOpenWithSystem;
  if (r.new_window) return NavigationVerdict::kRefuse;
  return IsEmbeddedPageUri(r.uri) ? NavigationVerdict::kAllow : NavigationVerdict::kRefuse;
}

}  // namespace kestrune::shell
