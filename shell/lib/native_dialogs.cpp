// The open and save dialogs, as the platform's native file choosers.
#include <gtk/gtk.h>

#include "commands/dialogs.h"

namespace kestrune::shell {
namespace {

// Runs a modal chooser with no parent window and no starting folder.
// Returns the chosen path, the empty path for a choice that has none (a
// remote location), or nothing when dismissed.
std::optional<std::string> RunChooser(GtkFileChooserNative* chooser) {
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
  std::optional<std::string> ChooseFileToOpen() override {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "选择钱包数据文件", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), FALSE);
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "CSV 文件");
    gtk_file_filter_add_pattern(filter, "*.[cC][sS][vV]");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);  // takes the filter
    return RunChooser(chooser);
  }

  std::optional<std::string> ChooseFileToSave() override { return Save("recovered_data.csv"); }

  std::optional<std::string> ChooseEncryptedFileToSave() override {
    return Save("recovered_data.csv.age");
  }

 private:
  static std::optional<std::string> Save(const char* proposed_name) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        "保存文件", nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), proposed_name);
    // Replacing an existing file is asked about, as native save dialogs do elsewhere.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    return RunChooser(chooser);
  }
};

}  // namespace

FileDialogs& NativeFileDialogs() {
  static GtkFileDialogs dialogs;
  return dialogs;
}

}  // namespace kestrune::shell
