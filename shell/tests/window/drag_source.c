/* Test helper: a small window at a given place that offers one file for
 * dragging, as a file manager would. The window test drives the pointer with
 * xdotool from this window onto the application's window.
 * Usage: kestrune_drag_source FILE X Y [MORE_FILE...]   (ends after the drag,
 * or in 60 s); the drag offers FILE and then the other files, in order. */
#include <errno.h>
#include <gtk/gtk.h>
#include <stdlib.h>

static gchar** file_uris;

static void on_drag_data_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info,
                             guint time, gpointer user) {
  (void)w, (void)c, (void)info, (void)time, (void)user;
  gtk_selection_data_set_uris(data, file_uris);
}

static void on_drag_end(GtkWidget* w, GdkDragContext* c, gpointer user) {
  (void)w, (void)c, (void)user;
  gtk_main_quit();
}

static gboolean on_timeout(gpointer user) {
  (void)user;
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

/* Reads a window coordinate: TRUE only when all of `text` is a decimal int. */
static gboolean parse_coordinate(const char* text, gint* out) {
  char* end = NULL;
  errno = 0;
  const long value = strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < G_MININT || value > G_MAXINT) {
    return FALSE;
  }
  *out = (gint)value;
  return TRUE;
}

int main(int argc, char** argv) {
  gint x = 0, y = 0;
  if (argc < 4 || !parse_coordinate(argv[2], &x) || !parse_coordinate(argv[3], &y)) return 2;
  gtk_init(NULL, NULL);
  file_uris = g_new0(gchar*, (gsize)argc - 2);
  file_uris[0] = g_filename_to_uri(argv[1], NULL, NULL);
  for (int i = 4; i < argc; i++) file_uris[i - 3] = g_filename_to_uri(argv[i], NULL, NULL);
  for (int i = 0; i < argc - 3; i++) {
    if (file_uris[i] == NULL) return 2;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "kestrune-drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  gtk_window_move(GTK_WINDOW(window), x, y);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new("file"));
  gtk_container_add(GTK_CONTAINER(window), box);

  GtkTargetEntry target = {"text/uri-list", 0, 0};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_drag_data_get), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_drag_end), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  g_timeout_add_seconds(60, on_timeout, NULL);

  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
