// The resource bundles compiled into the executable: the pages, and the
// shell's own page scripts and icons.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

namespace kestrune::shell {

inline constexpr const char* kPagesRoot = "/kestrune/pages";
inline constexpr const char* kShellRoot = "/kestrune/shell";

// Registers both bundles with GLib and checks that the entry page is there.
// Safe to call from any thread, once. Returns the empty text, or what is
// missing.
std::string RegisterEmbeddedResources();

// Returns the bytes of a registered resource (caller unrefs), or nullptr.
GBytes* EmbeddedBytes(const std::string& resource_path);

// Answers one request for an embedded page address (the scheme handler);
// `request` is the platform's, the handler takes no user data.
void ServeEmbeddedPage(WebKitURISchemeRequest* request, gpointer);

}  // namespace kestrune::shell
