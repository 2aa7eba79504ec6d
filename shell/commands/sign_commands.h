// The signing page's commands: choosing the unsigned batch and a saved
// recovered-key file, the review, and the signing with its save. The keys,
// rebuilt from the mnemonics or opened from the file, stay in the shell, in
// wiping memory, and are wiped when each call ends; answers and error texts
// never carry a key, a mnemonic or a passphrase.
#pragma once

#include "commands/command_message.h"
#include "commands/commands.h"

namespace kestrune::shell {

// select_sign_batch: the open dialog for an unsigned batch (JSON Lines), in
// the practice kit's folder when `practice` is true; the file is read off the
// main thread. Answers {"path","fileName","content","lines"}, `lines` the
// count of lines that are not blank; "CANCELLED"; "读取文件失败: " + cause.
CommandStep SelectSignBatch(const CommandMessage& args, const CommandEnv& env);

// select_recovered_key_file: the open dialog for a saved recovered-key file
// (.csv or .age), in the kit's folder with `practice`; only the file's first
// line is read, off the main thread, to tell an age file. Answers
// {"path","fileName","encrypted"}; "CANCELLED"; "读取文件失败: " + cause.
CommandStep SelectRecoveredKeyFile(const CommandMessage& args, const CommandEnv& env);

// review_sign_batch: `batch` (the batch text), `to` (pinned destinations
// separated by white space or commas, "" for none) and the keys: `shard1`,
// `shard2`, `shard3`, `keyFile` for a recovery, or `keysPath` with
// `passphrase` ("" for a plain file) for a saved file. Refused at once while
// the machine is online (kOfflineRequired). Off the main thread: rebuilds
// the keys and reads and reviews the whole batch. Answers the review as
// signing::BatchReviewJson writes it; a failed recovery's message as is,
// "读取文件失败: " + cause, "解密失败: " + cause, "读取私钥失败: " + reason, or
// "拒绝签名: " + the refusal that names its line.
CommandStep ReviewSignBatch(const CommandMessage& args, const CommandEnv& env);

// sign_and_save_batch: as review_sign_batch, plus the optional `practice`.
// Off the main thread rebuilds the keys and prepares the batch again, then
// shows the save dialog proposing "signed_transactions.jsonl" (with
// "practice-" in front for a drill), then signs and saves off the main
// thread (WriteWholeFile: mode 0600, never half-written). Answers
// {"path","fileName","lines","families"[,"warnings"]}, `families` the
// batch's families in order of first use ("evm", "bitcoin", "tron",
// "solana"); the errors of review_sign_batch, "CANCELLED", "签名失败: " +
// reason, "保存文件失败: " + cause.
CommandStep SignAndSaveBatch(const CommandMessage& args, const CommandEnv& env);

}  // namespace kestrune::shell
