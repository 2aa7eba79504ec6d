// The hidden temporaries a save names on the way to its file, and the
// clean-up of those that an interrupted save left behind.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune::shell {

// A fresh temporary name: ".kr", six random letters or digits, ".tmp". Short,
// so that any name the folder accepts for the saved file itself can be saved.
std::string NewTemporaryName();

// Whether `name` has the form NewTemporaryName() gives (letters of any case,
// as media without case in their names may show them).
bool IsTemporaryName(std::string_view name);

// Finds, in the open folder `dir`, every regular file with a temporary's name
// that no save holds (a save holds flock(LOCK_EX) on its temporary while it
// lives), overwrites its content with zeros, flushes it and removes it.
// Returns the names removed. Entries that cannot be opened, locked or wiped
// are left alone; this is a clean-up, never a reason to fail a save.
std::vector<std::string> WipeLeftoverTemporaries(int dir);

}  // namespace kestrune::shell
