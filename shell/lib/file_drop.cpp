#include "lib/file_drop.h"

#include <fcntl.h>
#include <gio/gunixinputstream.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "commands/file_io.h"
#include "common/json_object.h"
#include "common/secure.h"
#include "common/utf8.h"
#include "lib/app_config.h"

namespace kestrune::shell {
namespace {

struct DropState {
  GdkDragContext* pending = nullptr;  // the drop whose file list was asked for
  int x = 0, y = 0;
  // The latest drop's first file and the token that reads it; emptied once read.
  std::string first_path;
  std::string token;
};

// One window per process: the drop handlers and the scheme handler share it.
DropState& State() {
  static DropState state;
  return state;
}

GdkAtom UriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

bool OffersUriList(GdkDragContext* context) {
  for (GList* t = gdk_drag_context_list_targets(context); t != nullptr; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == UriListAtom()) return true;
  }
  return false;
}

// Appends one dropped file as {"name","type","url"} to the script argument;
// the type is guessed from the name alone, and `url` is null but for the
// first file. Returns false for an address without a local path.
bool AppendFile(const char* uri, const std::string& url, SecureString& out) {
  gchar* path = g_filename_from_uri(uri, nullptr, nullptr);
  if (path == nullptr) return false;
  gchar* base = g_path_get_basename(path);
  gchar* content_type = g_content_type_guess(base, nullptr, 0, nullptr);
  gchar* mime = g_content_type_get_mime_type(content_type);
  const bool first = out.back() == '[';
  if (!first) out.push_back(',');
  JsonObjectWriter file(out);
  file.String("name", Utf8Lossy(base))
      .String("type",
              mime != nullptr && g_strcmp0(mime, "application/octet-stream") != 0 ? mime : "");
  if (first) {
    State().first_path = path;
    file.String("url", url);
  } else {
    file.Null("url");
  }
  file.Close();
  g_free(mime);
  g_free(content_type);
  g_free(base);
  g_free(path);
  return true;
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
                    gpointer) {
  DropState& state = State();
  if (StartedInside(context)) {
    gtk_drag_finish(context, FALSE, FALSE, time);
    return TRUE;
  }
  if (!OffersUriList(context)) return FALSE;
  state.pending = context;
  state.x = x;
  state.y = y;
  gtk_drag_get_data(widget, context, UriListAtom(), time);
  return TRUE;
}

// Hands the names to the page at once; no file is opened here.
void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint,
                        GtkSelectionData* selection, guint, guint time, gpointer) {
  DropState& state = State();
  if (context != state.pending) return;  // the web view's own request
  state.pending = nullptr;
  g_signal_stop_emission_by_name(widget, "drag-data-received");

  // A new drop makes the previous one's content unreachable.
  state.first_path.clear();
  gchar* token = g_uuid_string_random();
  state.token = token;
  g_free(token);
  const std::string url =
      std::string(kEmbeddedOrigin) + std::string(kDroppedFilePath) + state.token;

  SecureString script("window.__kestruneDeliverDrop(" + std::to_string(state.x) + "," +
                      std::to_string(state.y) + ",[");
  bool any = false;
  gchar** uris = gtk_selection_data_get_uris(selection);
  for (gchar** u = uris; u != nullptr && *u != nullptr; ++u) {
    any = AppendFile(*u, url, script) || any;
  }
  g_strfreev(uris);
  script.append("]);");
  if (any) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
  gtk_drag_finish(context, any, FALSE, time);
}

// Opens the file for reading on a worker thread: never waits on a FIFO or a
// device, and refuses anything but a regular file, and a file larger than the
// open dialog's limit (kMaxReadBytes).
void OpenInWorker(GTask* task, gpointer, gpointer data, GCancellable*) {
  const auto* path = static_cast<const std::string*>(data);
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  int err = fd < 0 ? errno : (::fstat(fd, &st) != 0 ? errno : 0);
  if (err == 0 && !S_ISREG(st.st_mode)) err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (err == 0 && static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) {
    ::close(fd);
    g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", TooLargeCause().c_str());
    return;
  }
  if (err != 0) {
    if (fd >= 0) ::close(fd);
    g_task_return_new_error(task, G_IO_ERROR, g_io_error_from_errno(err), "%s", g_strerror(err));
    return;
  }
  GInputStream* stream = g_unix_input_stream_new(fd, TRUE);
  g_object_set_data(G_OBJECT(stream), "kestrune-size", GSIZE_TO_POINTER(st.st_size));
  g_task_return_pointer(task, stream, g_object_unref);
}

void OnOpened(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  GError* error = nullptr;
  auto* stream = static_cast<GInputStream*>(g_task_propagate_pointer(G_TASK(result), &error));
  if (stream == nullptr) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  } else {
    const auto size =
        static_cast<gint64>(GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(stream), "kestrune-size")));
    // The view reads the stream asynchronously, so a large file never blocks the window.
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
    webkit_uri_scheme_response_set_content_type(response, "application/octet-stream");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
  }
  g_object_unref(request);
}

}  // namespace

void InstallFileDrop(WebKitWebView* view) {
  g_signal_connect(view, "drag-motion", G_CALLBACK(OnDragMotion), nullptr);
  g_signal_connect(view, "drag-drop", G_CALLBACK(OnDragDrop), nullptr);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(OnDragDataReceived), nullptr);
}

bool ServeDroppedFile(WebKitURISchemeRequest* request, std::string_view path) {
  if (path.substr(0, kDroppedFilePath.size()) != kDroppedFilePath) return false;
  DropState& state = State();
  const std::string_view token = path.substr(kDroppedFilePath.size());
  if (state.first_path.empty() || token != state.token) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such dropped file");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return true;
  }
  // Read once: the page reads a dropped file's content a single time.
  auto* file_path = new std::string(std::move(state.first_path));
  state.first_path.clear();
  GTask* task = g_task_new(nullptr, nullptr, OnOpened, g_object_ref(request));
  g_task_set_task_data(task, file_path, [](gpointer p) { delete static_cast<std::string*>(p); });
  g_task_run_in_thread(task, OpenInWorker);
  g_object_unref(task);
  return true;
}

}  // namespace kestrune::shell
