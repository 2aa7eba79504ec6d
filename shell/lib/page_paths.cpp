/*
 * Maps an address path to a resource path and a file name to a media type, both without touching
 * the resources directly. ResolvePagePath checks the segments first, then asks `exists`, and falls
 * back to the entry page for what looks like a route. MediaTypeFor is a lookup by extension in a
 * fixed table.
 */
#include "lib/page_paths.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kestrune::shell {

std::optional<std::string> ResolvePagePath(std::string_view uri_path, std::string_view root,
                                           const std::function<bool(const std::string&)>& exists) {
  const std::string entry = std::string(root) + "/index.html";
  if (uri_path.empty() || uri_path == "/") return entry;
  if (uri_path.front() != '/') return std::nullopt;
  // Reject "." and ".." segments: resource lookups are literal, but a path
  // that walks out of the pages must never name another bundle's file.
  std::string_view rest = uri_path.substr(1);
  // After the loop this holds the final segment: "/a/b.js" gives "a", then "b.js". A trailing
  // slash leaves it empty.
  std::string_view last;
  while (true) {
    const auto slash = rest.find('/');
    last = rest.substr(0, slash);
    if (last == "." || last == "..") return std::nullopt;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  const std::string candidate = std::string(root) + std::string(uri_path);
  if (exists(candidate)) return candidate;
  // When missing, "/settings" and "/a/" count as routes and get the entry page, while "/app.js"
  // gets nothing, so a script request is not answered with HTML.
  if (last.find('.') == std::string_view::npos) return entry;
  return std::nullopt;
}

std::string_view MediaTypeFor(std::string_view file_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {"html", "text/html"},
      {"htm", "text/html"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"css", "text/css"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"json", "application/json"},
      {"txt", "text/plain"},
      {"woff", "font/woff"},
      {"woff2", "font/woff2"},
      {"wasm", "application/wasm"},
  }};
  // Drop the folders first, so that a dot in a folder name is not taken for an extension:
  // "v1.2/readme" has none.
  const auto slash = file_name.rfind('/');
  const std::string_view base =
      slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const auto dot = base.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(base.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The match is exact, so a name ending in a dot has an empty extension and falls through to the
  // default type.
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace kestrune::shell
