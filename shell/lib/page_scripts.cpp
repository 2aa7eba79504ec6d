/*
 * Reads scripts from the embedded resources and registers them with the content manager, which
 * must happen before the page loads for them to run in it.
 */
#include "lib/page_scripts.h"

#include <string>

#include "lib/embedded.h"

namespace kestrune::shell {
namespace {

void AddScript(WebKitUserContentManager* content, const char* name) {
  GBytes* bytes = EmbeddedBytes(std::string(kShellRoot) + "/" + name);
  if (bytes == nullptr) return;  // checked when the application context was built
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The copy adds the terminating zero that WebKit's C string needs and GBytes does not promise.
  const std::string source(data, size);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  // The content manager holds its own reference.
  webkit_user_script_unref(script);
  g_bytes_unref(bytes);
}

}  // namespace

void InstallPageScripts(WebKitUserContentManager* content) {
  AddScript(content, "invoke.js");
  AddScript(content, "drop.js");
}

}  // namespace kestrune::shell
