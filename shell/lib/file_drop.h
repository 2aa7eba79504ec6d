// Files dropped on the window from other applications, handed to the page as
// ordinary drop events that carry File objects.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace kestrune::shell {

// The address path, under the embedded origin, at which the page reads the
// content of a drop's first file: kDroppedFilePath + a random token.
inline constexpr std::string_view kDroppedFilePath = "/.dropped/";

// Takes drops of files from outside the window at the widget level, before
// the web view's own handling, and has the page script installed by the drop
// receiver dispatch dragenter, dragover and, when the page accepts it, drop
// at the drop point, with a File for each dropped file. Only the names are
// given at once; the first file's content is read when the page asks for it,
// off the main thread. Drags that start inside the window are refused.
// Nothing is ever navigated to a dropped file.
void InstallFileDrop(WebKitWebView* view);

// Answers a request of the embedded scheme whose decoded path is `path`, if
// the path is a drop address: with the first dropped file's content (once
// per drop), or with a failed load when the token is stale or the file is
// not a readable regular file. Returns false, doing nothing, for any other
// path. Main thread only.
bool ServeDroppedFile(WebKitURISchemeRequest* request, std::string_view path);

}  // namespace kestrune::shell
