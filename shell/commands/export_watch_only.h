// The window's watch-only export: the wallet's addresses and public keys,
// with no private key, saved where the operator chooses.
#pragma once

#include "commands/command_message.h"
#include "commands/commands.h"

namespace kestrune::shell {

// export_watch_only: `shard1`, `shard2`, `shard3`, `keyFile` and the optional
// `practice`. Refused at once while the machine is online. Recovers off the
// main thread through the window's recovery, builds the terminal tool's
// watch-only JSON (watch_only.h) and wipes the keys, then shows the save
// dialog proposing "watch_only.json" ("practice-watch_only.json" for a
// drill) and saves off the main thread. Answers {"path","fileName",
// "addresses"[,"warnings"]}, `addresses` the count of entries; a failed
// recovery's message, "导出失败: " + cause, "CANCELLED", "保存文件失败: " + cause.
CommandStep ExportWatchOnly(const CommandMessage& args, const CommandEnv& env);

}  // namespace kestrune::shell
