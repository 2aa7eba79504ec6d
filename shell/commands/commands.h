// The page's native commands and the dispatcher that runs them.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/core_bridge.h"
#include "commands/dialogs.h"
#include "commands/practice_kit.h"
#include "commands/run_state.h"
#include "common/offline_check.h"
#include "common/secure.h"

namespace kestrune::shell {

// The largest wallet data file the window recovers or verifies: 64 MiB,
// about 250,000 records. The text crosses between the page and the shell
// several times, so a larger file is left to the terminal tool, which reads
// it once.
inline constexpr std::size_t kWindowMaxWalletBytes = std::size_t{64} << 20;
// The refusal of a larger file, naming the terminal tool and both limits.
inline constexpr std::string_view kWindowWalletTooLarge =
    "钱包数据文件超过窗口的上限 64 MiB（约 250,000 条记录），"
    "请改用终端工具 kestrune-recovery-cli（上限 1.5 GiB，约 5,000,000 条记录）";

// The refusal of a run while the machine is online, in the page's own words
// for an action tried while it sees a connection.
inline constexpr std::string_view kOfflineRequired = "此工具必须在离线环境下使用，请断开网络连接";

// What the commands need from outside.
struct CommandEnv {
  const CoreBridge& core;
  FileDialogs& dialogs;
  // The window's recovery in progress, for its progress and stop calls; may
  // be null (no progress is kept then).
  RecoveryRunState* run = nullptr;
  // The window runs in the live USB image (looked at once at start-up, see
  // session_info.h); answered by `session_info`.
  bool live_image = false;
  // The offline rule, asked before each recovery or verification: the
  // page's navigator.onLine follows default routes only, this the kernel's
  // route lookup (common/offline_check.h). Tests put a double here.
  bool (*machine_online)() = &MachineIsOnline;
  // The practice kit's folder, empty when there is none (practice_kit.h);
  // tests put their own kit here.
  std::function<std::string()> practice_folder = &PracticeKitFolder;
};

// One answer to the page: on success `text` is a JSON value, otherwise it is
// the error text (plain, not JSON) with which the page's call is rejected.
struct Answer {
  bool ok;
  SecureString text;
};

// Work that a command hands to a worker thread: it owns everything it reads
// (secrets as wiping copies), touches no toolkit object, and returns the answer.
using OffThreadWork = std::function<Answer()>;

// Work in two parts, for a command that needs the main thread again after its
// off-thread part (a dialog after the recovery): `work` runs on a worker
// thread and returns the answer when the call ends there, or nothing to go
// on; `then` runs on the main thread and returns the answer or more
// off-thread work. The two share state through what they capture.
struct WorkThenMain {
  std::function<std::optional<Answer>()> work;
  std::function<std::variant<Answer, OffThreadWork>()> then;
};

// The main-thread part of a command call: its answer, or the work that
// finishes it.
using CommandStep = std::variant<Answer, OffThreadWork, WorkThenMain>;

// Reads one command call and runs its main-thread part: argument checks,
// dialogs, file access. `message` must be the JSON text
// {"cmd": name, "args": object} that the page-side wrapper sends. Unknown
// names, missing or non-string arguments and malformed messages are answered
// with the shell's own error texts; the command's body does not run then.
// The message's argument texts are wiped before returning.
CommandStep PrepareCommandMessage(std::string_view message, const CommandEnv& env);

// The calls the page makes while a recovery runs, answered at once on the
// calling (main) thread instead of waiting in line behind it:
// `recovery_progress` answers RecoveryRunState::ProgressJson() ({"running":
// false,"done":0,"total":0} without a run state), `cancel_recovery` stops the
// run in progress between chunks and answers null. Returns nothing for any
// other message, which then takes the ordinary way.
std::optional<Answer> AnswerAtOnce(std::string_view message, const CommandEnv& env);

// Runs one command call to its end on the calling thread, off-thread work
// included; `message` as for PrepareCommandMessage.
Answer HandleCommandMessage(std::string_view message, const CommandEnv& env);

}  // namespace kestrune::shell
