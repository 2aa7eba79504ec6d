// The open and save dialogs, as the platform's native file choosers.
#include <gtk/gtk.h>

#include "commands/dialogs.h"

namespace kestrune::shell {
namespace {

// Runs a modal chooser with no parent window, starting in `folder` when it
// is given, with `file` selected when it is given. Returns the chosen path,
// the empty path for a choice that has none (a remote location), or nothing
// when dismissed.
std::optional<std::string> RunChooser(GtkFileChooserNative* chooser, const std::string& folder,
                                      const std::string& file = {}) {
  if (!folder.empty())
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder.c_str());
  if (!file.empty()) gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(chooser), file.c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  std::optional<std::string> path;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    path = name != nullptr ? name : "";
    g_free(name);
  }
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(chooser));
  g_object_unref(chooser);
  return path;
}

class GtkFileDialogs final : public FileDialogs {
 public:
  std::optional<std::string> ChooseFileToOpen(const OpenDialog& dialog) override {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        dialog.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    if (!dialog.patterns.empty()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, dialog.filter_name.c_str());
      for (const std::string& pattern : dialog.patterns) {
        gtk_file_filter_add_pattern(filter, pattern.c_str());
      }
      gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // takes the filter
    }
    return RunChooser(chooser, dialog.folder, dialog.file);
  }

  std::optional<std::string> ChooseFileToSave(const SaveDialog& dialog) override {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "保存文件", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), dialog.proposed_name.c_str());
    // Replacing an existing file is asked about, as native save dialogs do elsewhere.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    return RunChooser(chooser, dialog.folder);
  }
};

}  // namespace

FileDialogs& NativeFileDialogs() {
  static GtkFileDialogs dialogs;
  return dialogs;
}

}  // namespace kestrune::shell
