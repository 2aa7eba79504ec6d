#include "lib/file_drop.h"

#include <sodium.h>
#include <sys/stat.h>

#include <string>

#include "bridge/json_write.h"
#include "bridge/utf8.h"
#include "util/secure.h"

namespace kestrune::shell {
namespace {

struct DropState {
  GdkDragContext* pending = nullptr;  // the drop whose file list was asked for
  int x = 0, y = 0;
};

GdkAtom UriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool OffersUriList(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == UriListAtom()) return true;
  }
  return false;
}

// Appends one dropped file as {"name","type","lastModified","data"} to the
// script argument, or returns false when it is not a readable regular file.
bool AppendFile(const char* uri, SecureString& out) {
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  if (path == nullptr) return false;
  struct stat st {};
  gchar* bytes = nullptr;
  gsize size = 0;
  const bool ok = stat(path, &st) == 0 && S_ISREG(st.st_mode) &&
                  g_file_get_contents(path, &bytes, &size, nullptr);
  if (ok) {
    gchar* base = g_path_get_basename(path);
    gchar* content_type = g_content_type_guess(base, nullptr, 0, nullptr);
    gchar* mime = g_content_type_get_mime_type(content_type);
    gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes), size);
    const long long ms =
        static_cast<long long>(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    if (out.back() != '[') out.push_back(',');
    out.append(R"({"name":)");
    AppendJsonString(Utf8Lossy(base), out);
    out.append(R"(,"type":)");
    AppendJsonString(
        mime != nullptr && g_strcmp0(mime, "application/octet-stream") != 0 ? mime : "", out);
    out.append(R"(,"lastModified":)" + std::to_string(ms) + R"(,"data":")");
    out.append(b64);
    out.append(R"("})");
    sodium_memzero(b64, std::char_traits<char>::length(b64));
    sodium_memzero(bytes, size);
    g_free(b64);
    g_free(mime);
    g_free(content_type);
    g_free(base);
  }
  g_free(bytes);
  g_free(path);
  return ok;
}

// A drag that started inside the window (a link, an image, selected text)
// is refused: dropped on the page, the web view would load what it carries.
bool StartedInside(GdkDragContext* context) {
  return gtk_drag_get_source_widget(context) != nullptr;
}

gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!StartedInside(context)) return FALSE;  // the web view tracks the drag for the page
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  return TRUE;
}

// Before the web view's own handler: a drop from outside that offers a file
// list is ours; ask for the list.
gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                    gpointer data) {
  auto* state = static_cast<DropState*>(data);
  if (StartedInside(context)) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  if (!OffersUriList(context)) return FALSE;
  state->pending = context;
  state->x = x;
  state->y = y;
  gtk_drag_get_data(widget, context, UriListAtom(), time);
  return TRUE;
}

void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint,
                        GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto* state = static_cast<DropState*>(data);
  if (context != state->pending) return;  // the web view's own request
  state->pending = nullptr;
  g_signal_stop_emission_by_name(widget, "drag-data-received");

  SecureString script("window.__kestruneDeliverDrop(" + std::to_string(state->x) + "," +
                      std::to_string(state->y) + ",[");
  bool any = false;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** u = uris; u != nullptr && *u != nullptr; ++u) any = AppendFile(*u, script) || any;
  g_strfreev(uris);
  script.append("]);");
  if (any) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  gtk_drag_finish(context, any, FALSE, time);
}

}  // namespace

void InstallFileDrop(WebKitWebView* view) {
  auto* state = new DropState{};  // lives as long as the view, which is the application's
  g_signal_connect(view, "drag-motion", G_CALLBACK(OnDragMotion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(OnDragDrop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(OnDragDataReceived), state);
}

}  // namespace kestrune::shell
