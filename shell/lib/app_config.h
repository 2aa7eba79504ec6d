// The application's static configuration: compiled in, never read at run time.
#pragma once

#include <array>
#include <string_view>

namespace kestrune::shell {

struct WindowConfig {
  std::string_view label;  // the window's identifier
  std::string_view title;
  int width;  // inner size in logical pixels
  int height;
  bool resizable;
  std::string_view entry_page;  // page of the embedded resources shown first, at the root address
};

struct AppConfig {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;  // reverse-domain application identifier
  std::array<std::string_view, 5> icons;
  WindowConfig window;
};

// The embedded pages are served under this scheme and host, and only pages
// whose address starts with kEmbeddedOrigin + "/" may run native commands.
inline constexpr std::string_view kEmbeddedScheme = "app";
inline constexpr std::string_view kEmbeddedHost = "kestrune";
inline constexpr std::string_view kEmbeddedOrigin = "app://kestrune";

// Returns the one configuration of the application.
const AppConfig& StaticAppConfig();

}  // namespace kestrune::shell
