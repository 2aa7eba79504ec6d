// The application's static configuration: compiled in, never read at run time.
#pragma once

#include <string_view>

namespace kestrune::shell {

struct WindowConfig {
  std::string_view label;  // the window's identifier
  std::string_view title;
  int width;  // inner size in logical pixels
  int height;
  bool resizable;
};

struct AppConfig {
  std::string_view product_name;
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
