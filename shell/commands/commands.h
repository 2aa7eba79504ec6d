// The page's native commands and the dispatcher that runs them.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "bridge/core_bridge.h"
#include "commands/dialogs.h"
#include "common/secure.h"

namespace kestrune::shell {

// What the commands need from outside.
struct CommandEnv {
  const CoreBridge& core;
  FileDialogs& dialogs;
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

// Runs one command call to its end on the calling thread, off-thread work
// included; `message` as for PrepareCommandMessage.
Answer HandleCommandMessage(std::string_view message, const CommandEnv& env);

}  // namespace kestrune::shell
