// The two native file dialogs the commands show.
#pragma once

#include <optional>
#include <string>

namespace kestrune::shell {

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // Shows the modal open dialog for the wallet data file and waits for it.
  // Returns the chosen path (file-system bytes), the empty path when the
  // chosen file has no local path (a remote location), or nothing when
  // dismissed.
  virtual std::optional<std::string> ChooseFileToOpen() = 0;
  // Shows the modal save dialog proposing "recovered_data.csv" and waits.
  // Returns the chosen path (file-system bytes), the empty path when the
  // chosen place has no local path, or nothing when dismissed.
  virtual std::optional<std::string> ChooseFileToSave() = 0;
  // As ChooseFileToSave, for the encrypted file: proposes
  // "recovered_data.csv.age". By default the plain dialog stands in.
  virtual std::optional<std::string> ChooseEncryptedFileToSave() { return ChooseFileToSave(); }
};

// Returns the platform's native dialogs (GTK; needs an initialised display).
FileDialogs& NativeFileDialogs();

}  // namespace kestrune::shell
