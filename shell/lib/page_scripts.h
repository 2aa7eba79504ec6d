// Scripts the shell installs in its pages before any page script runs.
#pragma once

#include <webkit2/webkit2.h>

namespace kestrune::shell {

// Adds the command wrapper (window.__kestrune.invoke) and the file-drop
// receiver to `content` as document-start scripts of the main frame.
void InstallPageScripts(WebKitUserContentManager* content);

}  // namespace kestrune::shell
