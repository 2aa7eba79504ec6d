/*
 * Finds the practice kit's folder and turns its JSON description into mnemonics and file paths. An
 * empty folder, the sign that none was found, gives no kit, and so does a missing or misshapen
 * field: the caller gets a complete kit or nothing.
 */
#include "commands/practice_kit.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "commands/file_io.h"

namespace kestrune::shell {
namespace {

// stat follows symbolic links, so a link to a folder counts; a path that cannot be examined does
// not.
bool IsFolder(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// A file name that stays in the kit's folder.
bool IsPlainName(std::string_view name) {
  // A NUL would cut the path short in system calls. "a/b" and ".." are refused, while "..a"
  // passes.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string PracticeKitFolder() {
  if (IsFolder(KESTRUNE_PRACTICE_INSTALLED_DIR)) return KESTRUNE_PRACTICE_INSTALLED_DIR;
#ifdef KESTRUNE_PRACTICE_SOURCE_DIR
  if (IsFolder(KESTRUNE_PRACTICE_SOURCE_DIR)) return KESTRUNE_PRACTICE_SOURCE_DIR;
#endif
  return {};
}

std::optional<PracticeKit> ReadPracticeKit(const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  // The kit is public: its text needs no wiping memory.
  const auto read = ReadWholeFileUtf8(folder + "/" + kPracticeKitFile);
  if (!std::holds_alternative<SecureString>(read)) return std::nullopt;
  const SecureString& text = std::get<SecureString>(read);
  // The last argument turns parse exceptions off: malformed text gives a discarded value, which
  // the object test below refuses.
  const auto kit = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (!kit.is_object()) return std::nullopt;
  const auto mnemonics = kit.find("mnemonics");
  if (mnemonics == kit.end() || !mnemonics->is_array() || mnemonics->size() != 3) {
    return std::nullopt;
  }
  PracticeKit out;
  out.folder = folder;
  for (std::size_t i = 0; i < 3; ++i) {
    if (!(*mnemonics)[i].is_string()) return std::nullopt;
    out.mnemonics[i] = (*mnemonics)[i].get<std::string>();
  }
  const std::pair<const char*, std::string*> files[] = {
      {"walletFile", &out.wallet_file},
      {"batchFile", &out.batch_file},
      {"expectedKeyFile", &out.expected_key_file}};
  for (const auto& [key, path] : files) {
    const auto name = kit.find(key);
    // The type is tested first because get<std::string> throws on a value that is no string.
    if (name == kit.end() || !name->is_string() || !IsPlainName(name->get<std::string>())) {
      return std::nullopt;
    }
    *path = folder + "/" + name->get<std::string>();
  }
  return out;
}

}  // namespace kestrune::shell
