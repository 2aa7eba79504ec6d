// Files dropped on the window from other applications, handed to the page as
// ordinary drop events that carry File objects.
#pragma once

#include <webkit2/webkit2.h>

namespace kestrune::shell {

// Takes drops of files from outside the window at the widget level, before
// the web view's own handling, reads the files and has the page script
// installed by the drop receiver dispatch dragenter, dragover and, when the
// page accepts it, drop at the drop point. Drags that start inside the window
// are refused. Nothing is ever navigated to a dropped file.
void InstallFileDrop(WebKitWebView* view);

}  // namespace kestrune::shell
