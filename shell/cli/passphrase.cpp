/*
 * Obtains a passphrase from the first line of a file or from hidden prompts, then applies the
 * length rule for encryption to either source. The result is a wiping string, or a line ready to
 * show to the user.
 */
#include "cli/passphrase.h"

#include <string_view>

#include "cli/tty_prompt.h"
#include "commands/file_io.h"
#include "common/passphrase_rule.h"

namespace kestrune::cli {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::variant<SecureString, std::string> ReadPassphrase(const std::optional<std::string>& file,
                                                       PassphraseUse use) {
  SecureString passphrase;
  if (file) {
    auto read = shell::ReadWholeFileUtf8(*file);
    if (const auto* cause = std::get_if<std::string>(&read)) return "读取口令文件失败: " + *cause;
    const SecureString& text = std::get<SecureString>(read);
    // Editors on some systems start a UTF-8 file with a byte order mark; it
    // is no part of what the user types at age's prompt.
    const std::size_t begin = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    std::size_t end = text.find('\n', begin);
    if (end == SecureString::npos) end = text.size();
    // The guard keeps text[end - 1] inside the line when the line is empty. For a byte order mark
    // followed by "abc", a carriage return and a line feed, begin is 3, end goes from 7 to 6, and
    // three characters are kept.
    if (end > begin && text[end - 1] == '\r') --end;
    passphrase.assign(text.data() + begin, end - begin);
    if (passphrase.empty()) return std::string("口令文件的第一行是空的");
  } else {
    auto first = ReadHiddenLine(use == PassphraseUse::kEncrypt ? "请输入加密口令（输入不显示）: "
                                                               : "请输入解密口令（输入不显示）: ");
    if (auto* error = std::get_if<std::string>(&first)) return std::move(*error);
    passphrase = std::move(std::get<SecureString>(first));
    // A passphrase that is too short is not asked for again; it falls through to the length check
    // below.
    if (use == PassphraseUse::kEncrypt && PassphraseLongEnough(passphrase)) {
      auto again = ReadHiddenLine("请再次输入加密口令（输入不显示）: ");
      if (auto* error = std::get_if<std::string>(&again)) return std::move(*error);
      if (std::get<SecureString>(again) != passphrase) return std::string(kPassphraseMismatch);
    }
  }
  if (use == PassphraseUse::kEncrypt && !PassphraseLongEnough(passphrase)) {
    return std::string(kPassphraseTooShort);
  }
  return passphrase;
}

}  // namespace kestrune::cli
