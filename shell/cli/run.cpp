#include "cli/run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/core_bridge.h"
#include "cli/passphrase.h"
#include "cli/progress_line.h"
#include "cli/run_signals.h"
#include "cli/shares.h"
#include "cli/summary_text.h"
#include "cli/tty_prompt.h"
#include "commands/file_io.h"
#include "commands/recover_call.h"
#include "common/age_file.h"
#include "common/control_chars.h"
#include "common/offline_check.h"
#include "runner/whole_call.h"
#include "summary/key_file_summary.h"

namespace kestrune::cli {
namespace {

// The window's offline warning, and how to run anyway.
constexpr const char* kOnline =
    "检测到网络连接，此工具必须在离线环境下使用。请断开网络连接后再继续操作。\n"
    "（本机有默认网络路由；确需继续时加 --allow-online）";

// What Ctrl-C (or SIGTERM, SIGHUP) during the recovery leaves on the terminal.
constexpr const char* kStopped = "已停止，未保存任何文件";

// Prints a failure line: the text from outside in it (paths, file contents,
// the core's messages) with its control characters shown, not acted on.
int Failed(const std::string& line) {
  std::fprintf(stderr, "%s\n", VisibleControls(line).c_str());
  return kExitFailed;
}

// Why OUT cannot be saved, or "" when it can: no file name, a name that is
// taken (a symlink, even a dangling one, counts) without --force, a folder in
// its place, a name longer than the folder's file system allows, or a folder
// that is missing, not writable, or cannot be opened for reading (the save
// needs it open to flush its entry list).
std::string OutRefusal(const std::string& out, bool force) {
  const std::size_t slash = out.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : out.substr(0, slash);
  const std::string base = slash == std::string::npos ? out : out.substr(slash + 1);
  if (base.empty()) return "保存位置缺少文件名: " + out;
  struct stat existing;
  if (::lstat(out.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return "保存位置是一个文件夹: " + out;
    if (!force) return "文件已存在: " + out + "（加 --force 可覆盖）";
  }
  struct stat dir;
  if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
    return "保存文件的文件夹不存在: " + folder;
  }
  if (const long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
      name_max > 0 && base.size() > static_cast<std::size_t>(name_max)) {
    return "文件名过长（" + std::to_string(base.size()) + " 字节，此文件夹最多 " +
           std::to_string(name_max) + " 字节）: " + out;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "保存文件的文件夹不可写: " + folder + ": " + std::strerror(errno);
  }
  if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::close(fd);
  } else {
    return "保存文件的文件夹不可读: " + folder + ": " + std::strerror(errno);
  }
  return "";
}

// The three mnemonics: from the shares file, or typed at hidden prompts.
std::variant<std::array<SecureString, 3>, std::string> ReadShares(const Options& options) {
  if (options.shares) {
    auto read = shell::ReadWholeFileUtf8(*options.shares);
    if (const auto* cause = std::get_if<std::string>(&read)) return "读取助记词文件失败: " + *cause;
    return SplitShares(std::get<SecureString>(read));
  }
  std::array<SecureString, 3> shares;
  static constexpr std::array<const char*, 3> kPrompts = {
      "请输入第一个助记词（输入不显示）: ", "请输入第二个助记词（输入不显示）: ",
      "请输入第三个助记词（输入不显示）: "};
  for (std::size_t i = 0; i < shares.size(); ++i) {
    auto line = ReadHiddenLine(kPrompts[i]);
    if (auto* error = std::get_if<std::string>(&line)) return std::move(*error);
    shares[i] = std::move(std::get<SecureString>(line));
  }
  return shares;
}

}  // namespace

int RunRecoveryAction(const Options& options) {
  if (!options.allow_online && MachineIsOnline()) return Failed(kOnline);
  const bool recover = options.action == Action::kRecover;
  // Checked first, so that no mnemonic is asked for in vain.
  if (recover) {
    if (const std::string refusal = OutRefusal(options.out, options.force); !refusal.empty()) {
      return Failed(refusal);
    }
  }

  auto wallet = shell::ReadWholeFileUtf8(options.wallet);
  if (const auto* cause = std::get_if<std::string>(&wallet)) {
    return Failed("读取文件失败: " + *cause);
  }
  auto shares = ReadShares(options);
  if (const auto* error = std::get_if<std::string>(&shares)) return Failed(*error);
  SecureString passphrase;
  if (options.encrypt) {
    auto read = ReadPassphrase(options.passphrase_file, PassphraseUse::kEncrypt);
    if (const auto* error = std::get_if<std::string>(&read)) return Failed(*error);
    passphrase = std::move(std::get<SecureString>(read));
  }
  const auto& s = std::get<std::array<SecureString, 3>>(shares);

  const shell::CoreBridge core(shell::LinkedCoreApi());
  int stopped_by = 0;
  auto run = [&] {
    const RunSignals signals;
    ProgressLine line;
    shell::RunControl control;
    control.progress = [&line](std::size_t done, std::size_t total) { line.Show(done, total); };
    control.cancel = &signals.stop();
    // A stop during one call on the whole text ends the process at once
    // (below), so that call may read the texts in place: no second copy of a
    // file of up to 1.5 GiB.
    control.texts_outlive_process = true;
    auto outcome =
        shell::RecoverChecked(core, s[0], s[1], s[2], std::get<SecureString>(wallet), &control);
    // A signal after the last chunk stops the run too: nothing is saved.
    stopped_by = signals.signal();
    return outcome;
  }();
  if (stopped_by != 0) {
    std::fprintf(stderr, "%s\n", kStopped);
    if (shell::LeftCallsRunning()) {
      // The call left by the stop still reads the texts: end before anything
      // frees them, or the core's constants at exit.
      SecureString().swap(passphrase);
      std::fflush(nullptr);
      std::_Exit(kExitStoppedBase + stopped_by);
    }
    return kExitStoppedBase + stopped_by;
  }
  if (const auto* error = std::get_if<SecureString>(&run)) {
    return Failed("恢复失败: " + std::string(*error));
  }
  shell::RecoverResult& result = std::get<shell::RecoverResult>(run);
  if (!result.ok) {
    std::fprintf(stderr, "%s\n诊断: %s\n",
                 result.msg.empty() ? "恢复失败" : VisibleControls(result.msg).c_str(),
                 VisibleControls(result.log_msg).c_str());
    return kExitFailed;
  }

  shell::SaveResult saved;
  if (recover) {
    std::string sealed;
    if (options.encrypt) {
      auto encrypted = age::Encrypt(result.data, passphrase);
      if (const auto* failure = std::get_if<age::Failure>(&encrypted)) {
        return Failed("加密失败: " + failure->message);
      }
      sealed = std::move(std::get<std::string>(encrypted));
    }
    const std::string_view bytes = options.encrypt ? std::string_view(sealed) : result.data;
    // Mode 0600, never half-written; without --force a file that appeared
    // since the check above is still not replaced.
    saved = options.force ? shell::WriteWholeFile(options.out, bytes)
                          : shell::WriteNewFile(options.out, bytes);
    if (!saved.cause.empty()) return Failed("保存文件失败: " + saved.cause);
  }
  const auto counted = shell::CountRecoveredKeys(result);
  if (const auto* cause = std::get_if<std::string>(&counted)) {
    return Failed("统计恢复结果失败: " + *cause);
  }
  const std::string counts = SummaryText(std::get<shell::KeyFileSummary>(counted));
  if (recover) {
    std::printf("恢复成功\n已保存到: %s\n%s%s", VisibleControls(options.out).c_str(),
                options.encrypt ? "文件已用 age 格式加密\n" : "", counts.c_str());
    std::fflush(stdout);
    for (const std::string& warning : shell::SaveWarnings(saved)) {
      std::fprintf(stderr, "%s\n", warning.c_str());
    }
  } else {
    std::printf("备份验证通过\n%s未保存任何私钥\n", counts.c_str());
  }
  return kExitOk;
}

int RunDecryptAction(const Options& options) {
  if (!options.allow_online && MachineIsOnline()) return Failed(kOnline);
  if (const std::string refusal = OutRefusal(options.out, options.force); !refusal.empty()) {
    return Failed(refusal);
  }
  auto file = shell::ReadWholeFile(options.in);
  if (const auto* cause = std::get_if<std::string>(&file)) return Failed("读取文件失败: " + *cause);
  auto passphrase = ReadPassphrase(options.passphrase_file, PassphraseUse::kDecrypt);
  if (const auto* error = std::get_if<std::string>(&passphrase)) return Failed(*error);

  auto opened = age::Decrypt(std::get<SecureString>(file), std::get<SecureString>(passphrase));
  if (const auto* failure = std::get_if<age::Failure>(&opened)) {
    return Failed("解密失败: " + failure->message);
  }
  const SecureString& plaintext = std::get<SecureString>(opened);
  const shell::SaveResult saved = options.force ? shell::WriteWholeFile(options.out, plaintext)
                                                : shell::WriteNewFile(options.out, plaintext);
  if (!saved.cause.empty()) return Failed("保存文件失败: " + saved.cause);
  std::printf("解密成功\n已保存到: %s\n", VisibleControls(options.out).c_str());
  std::fflush(stdout);
  for (const std::string& warning : shell::SaveWarnings(saved)) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  return kExitOk;
}

}  // namespace kestrune::cli
