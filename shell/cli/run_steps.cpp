/*
 * Refuses a run that is online or could not save, collects the mnemonics and carries out the
 * recovery. The refusal checks and ReadShares hand their error back as text, which the caller
 * passes to Failed to print and turn into an exit status. RecoverFromShares prints its own
 * failures, so its caller just returns the status it gets. The wallet text and the mnemonics stay
 * in its locals during the core call, which may read them in place.
 */
#include "cli/run_steps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "bridge/core_bridge.h"
#include "cli/progress_line.h"
#include "cli/run.h"
#include "cli/run_signals.h"
#include "cli/shares.h"
#include "cli/tty_prompt.h"
#include "commands/file_io.h"
#include "commands/recover_call.h"
#include "common/control_chars.h"
#include "common/offline_check.h"
#include "runner/whole_call.h"

namespace kestrune::cli {
namespace {

// The window's offline warning, and how to run anyway.
constexpr const char* kOnline =
    "检测到网络连接，此工具必须在离线环境下使用。请断开网络连接后再继续操作。\n"
    "（本机有默认网络路由；确需继续时加 --allow-online）";

// What Ctrl-C (or SIGTERM, SIGHUP) during the recovery leaves on the terminal.
constexpr const char* kStopped = "已停止，未保存任何文件";

}  // namespace

int Failed(const std::string& line) {
  std::fprintf(stderr, "%s\n", VisibleControls(line).c_str());
  return kExitFailed;
}

// The first test that fails gives the answer. Nothing is created or reserved, so the name can
// still be taken between this check and the save.
std::string OutRefusal(const std::string& out, bool force) {
  const std::size_t slash = out.rfind('/');
  // "o.csv" gives folder ".", "a/b/o.csv" gives "a/b". "/o.csv" needs its own case, as the text
  // before its slash is empty.
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : out.substr(0, slash);
  const std::string base = slash == std::string::npos ? out : out.substr(slash + 1);
  if (base.empty()) return "保存位置缺少文件名: " + out;
  struct stat existing;
  // lstat looks at a symlink itself, so a link to a folder counts as a taken name, not as a
  // folder. If it fails because the folder is missing, the stat below reports that.
  if (::lstat(out.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return "保存位置是一个文件夹: " + out;
    if (!force) return "文件已存在: " + out + "（加 --force 可覆盖）";
  }
  struct stat dir;
  if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
    return "保存文件的文件夹不存在: " + folder;
  }
  // pathconf returns -1 when it has no limit to give, and the test is then skipped. Sizes are
  // bytes: 100 Chinese characters of three UTF-8 bytes each make 300, over a limit of 255.
  if (const long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
      name_max > 0 && base.size() > static_cast<std::size_t>(name_max)) {
    return "文件名过长（" + std::to_string(base.size()) + " 字节，此文件夹最多 " +
           std::to_string(name_max) + " 字节）: " + out;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    return "保存文件的文件夹不可写: " + folder + ": " + std::strerror(errno);
  }
  // Write and search permission do not imply read: a folder of mode 0300 passes the access test
  // and is refused here.
  if (const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
    ::close(fd);
  } else {
    return "保存文件的文件夹不可读: " + folder + ": " + std::strerror(errno);
  }
  return "";
}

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

// With --allow-online the network is not even looked at.
std::string OnlineRefusal(const Options& options) {
  return !options.allow_online && MachineIsOnline() ? kOnline : "";
}

std::variant<shell::RecoverResult, int> RecoverFromShares(
    const Options& options, SecureString* wipe_on_stop,
    const std::function<std::string()>& after_shares) {
  // Read before the mnemonics, so a wrong path fails before anything is typed.
  auto wallet = shell::ReadWholeFileUtf8(options.wallet);
  if (const auto* cause = std::get_if<std::string>(&wallet)) {
    return Failed("读取文件失败: " + *cause);
  }
  auto shares = ReadShares(options);
  if (const auto* error = std::get_if<std::string>(&shares)) return Failed(*error);
  if (after_shares) {
    if (const std::string error = after_shares(); !error.empty()) return Failed(error);
  }
  const auto& s = std::get<std::array<SecureString, 3>>(shares);

  const shell::CoreBridge core(shell::LinkedCoreApi());
  int stopped_by = 0;
  // The lambda bounds the life of `signals` and `line`: the earlier signal dispositions are back
  // before anything below prints. The signal number must be copied out before that.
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
  // Tested before the outcome, so a stop wins even over a recovery that succeeded.
  if (stopped_by != 0) {
    std::fprintf(stderr, "%s\n", kStopped);
    if (shell::LeftCallsRunning()) {
      // The call left by the stop still reads the texts: end before anything
      // frees them, or the core's constants at exit.
      if (wipe_on_stop) SecureString().swap(*wipe_on_stop);
      // _Exit runs no destructors and need not flush stdio, hence the wipe and the flush by hand.
      // SIGTERM (15) gives status 143.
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
  // `result` is a reference into `run`, so without the move the key text would be copied.
  return std::move(result);
}

}  // namespace kestrune::cli
