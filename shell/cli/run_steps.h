// The steps the terminal tool's actions share: the offline rule, the OUT
// checks, the mnemonics and the recovery through the window's own path.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <variant>

#include "bridge/recover_result.h"
#include "cli/options.h"
#include "common/secure.h"

namespace kestrune::cli {

// Prints `line` on standard error, its control characters shown, not acted
// on (it may quote paths, file contents or the core's messages). Returns
// kExitFailed.
int Failed(const std::string& line);

// Returns the refusal line when the machine is online and --allow-online was
// not given, otherwise "".
std::string OnlineRefusal(const Options& options);

// Why OUT cannot be saved, or "" when it can: no file name, a name that is
// taken (a symlink, even a dangling one, counts) without --force, a folder in
// its place, a name longer than the folder's file system allows, or a folder
// that is missing, not writable, or cannot be opened for reading (the save
// needs it open to flush its entry list).
std::string OutRefusal(const std::string& out, bool force);

// The three mnemonics: from the --shares file, or typed at hidden prompts.
// Returns them, or the error line to show.
std::variant<std::array<SecureString, 3>, std::string> ReadShares(const Options& options);

// Reads the wallet data file and the mnemonics, then runs the recovery as
// the window does, with the count of records on a terminal; Ctrl-C,
// SIGTERM or SIGHUP stop it between chunks. `after_shares` (may be empty)
// runs once the mnemonics are read, before the recovery (a passphrase
// prompt); a line it returns is the failure. `wipe_on_stop` (may be null) is
// wiped before a stop ends the process at once. Returns the successful
// result (its data: the recovered-key file text, in wiping memory), or the
// exit status once the failure is printed.
std::variant<shell::RecoverResult, int> RecoverFromShares(
    const Options& options, SecureString* wipe_on_stop,
    const std::function<std::string()>& after_shares = {});

}  // namespace kestrune::cli
