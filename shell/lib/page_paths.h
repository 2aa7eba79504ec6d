// Which embedded file answers an address of the embedded pages, and with
// which media type.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune::shell {

// Returns the resource path (under `root`) that answers the address path
// `uri_path` (already percent-decoded): "/" and any missing path whose last
// segment has no extension give the entry page, so that the pages' own
// routes survive a reload; a missing file with an extension, or a path with
// "." or ".." segments, gives nothing. `exists` tells whether a resource
// path is present.
std::optional<std::string> ResolvePagePath(std::string_view uri_path, std::string_view root,
                                           const std::function<bool(const std::string&)>& exists);

// Returns the media type for a file name by its extension (case-insensitive);
// scripts are "text/javascript", which module scripts need in order to run.
std::string_view MediaTypeFor(std::string_view file_name);

}  // namespace kestrune::shell
