// The native file dialogs the commands show.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrune::shell {

// What an open dialog shows.
struct OpenDialog {
  std::string title;  // the window title, e.g. "选择钱包数据文件"
  // The one filter offered: its name and glob patterns (case folded by the
  // pattern itself, e.g. "*.[cC][sS][vV]"). No patterns: every file is shown.
  std::string filter_name;
  std::vector<std::string> patterns;
  std::string folder;  // the folder it starts in (file-system bytes); empty: the toolkit's own
  // A file selected at first (an absolute path, in `folder`), so that Enter
  // takes it; empty: none.
  std::string file;
};

// What a save dialog shows.
struct SaveDialog {
  std::string proposed_name;  // e.g. "recovered_data.csv"
  std::string folder;         // as OpenDialog::folder
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Shows the modal open dialog `dialog` and waits for it. Returns the chosen
  // path (file-system bytes), the empty path when the chosen file has no
  // local path (a remote location), or nothing when dismissed.
  virtual std::optional<std::string> ChooseFileToOpen(const OpenDialog& dialog) = 0;
  // Shows the modal save dialog `dialog`, titled "保存文件" and asking before
  // it replaces a file, and waits. Returns as ChooseFileToOpen.
  virtual std::optional<std::string> ChooseFileToSave(const SaveDialog& dialog) = 0;
};

// Returns the platform's native dialogs (GTK; needs an initialised display).
FileDialogs& NativeFileDialogs();

}  // namespace kestrune::shell
