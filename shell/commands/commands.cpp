#include "commands/commands.h"

#include <sodium.h>

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "commands/command_message.h"
#include "commands/command_parts.h"
#include "commands/export_watch_only.h"
#include "commands/file_io.h"
#include "commands/practice_kit.h"
#include "commands/recover_call.h"
#include "commands/session_info.h"
#include "commands/sign_commands.h"
#include "common/age_file.h"
#include "common/json_object.h"
#include "common/json_string.h"
#include "common/passphrase_rule.h"
#include "common/utf8.h"
#include "summary/key_file_summary.h"

namespace kestrune::shell {
namespace {

Answer Version(const CommandEnv& env) {
  SecureString out;
  AppendJsonString(out, env.core.Version(), JsonEscapes::kRequired);
  return Succeed(std::move(out));
}

// session_info, what the page may know of its session: {"liveImage":bool},
// and when asked about a saved file's "path", "inMemory":bool, left out when
// the path cannot be examined.
Answer SessionInfo(const CommandMessage& args, const CommandEnv& env) {
  std::optional<bool> in_memory;
  if (FindArg(args, "path") != nullptr) {
    auto path = StringArg(args, "session_info", "path");
    if (const auto* error = std::get_if<std::string>(&path)) return Fail(*error);
    in_memory = IsInMemoryFile(std::string(*std::get<const SecureString*>(path)));
  }
  SecureString out;
  JsonObjectWriter object(out);
  object.Bool("liveImage", env.live_image);
  if (in_memory) object.Bool("inMemory", *in_memory);
  object.Close();
  return Succeed(std::move(out));
}

// Reads the chosen wallet data file and answers {"path","content"}, or the
// error "读取文件失败: " + cause, a lack of memory included.
Answer ReadKeyFile(const std::string& path) {
  try {
    auto read = ReadWholeFileUtf8(path);
    if (const auto* cause = std::get_if<std::string>(&read)) {
      return Fail("读取文件失败: " + *cause);
    }
    SecureString out;
    JsonObjectWriter object(out);
    object.String("path", Utf8Lossy(path)).String("content", std::get<SecureString>(read));
    object.Close();
    return Succeed(std::move(out));
  } catch (const std::bad_alloc&) {
    return Fail("读取文件失败: not enough memory to read the file");
  }
}

// The dialog on the main thread, in the practice kit's folder when the
// optional `practice` is true; the file is read by the returned work, so
// that a slow medium or a large file never holds up the window.
CommandStep SelectKeyFile(const CommandMessage& args, const CommandEnv& env) {
  OpenDialog dialog{.title = "选择钱包数据文件",
                    .filter_name = "CSV 文件",
                    .patterns = {"*.[cC][sS][vV]"},
                    .folder = {},
                    .file = {}};
  if (TrueArg(args, "practice")) {
    dialog.folder = env.practice_folder();
    // On the kit's wallet file: the folder's expected key file, also a CSV,
    // sorts first and would otherwise be the one Enter takes.
    if (auto kit = ReadPracticeKit(dialog.folder)) dialog.file = kit->wallet_file;
  }
  auto path = env.dialogs.ChooseFileToOpen(dialog);
  if (!path) return Fail("CANCELLED");
  if (path->empty()) return Fail("读取文件失败: the chosen file has no local path");
  return OffThreadWork([chosen = std::move(*path)] { return ReadKeyFile(chosen); });
}

// practice_kit: the kit's public mnemonics and its files' absolute paths,
// {"mnemonics":[…],"folder","walletFile","batchFile","expectedKeyFile"}, or
// the error "演练材料不存在" when the folder or its description is missing
// or malformed.
Answer PracticeKitAnswer(const CommandEnv& env) {
  const auto kit = ReadPracticeKit(env.practice_folder());
  if (!kit) return Fail("演练材料不存在");
  std::string mnemonics = "[";
  for (const std::string& words : kit->mnemonics) {
    if (mnemonics.size() > 1) mnemonics += ',';
    AppendJsonString(mnemonics, words, JsonEscapes::kRequired);
  }
  SecureString out;
  JsonObjectWriter object(out);
  object.Json("mnemonics", mnemonics + "]")
      .String("folder", Utf8Lossy(kit->folder))
      .String("walletFile", Utf8Lossy(kit->wallet_file))
      .String("batchFile", Utf8Lossy(kit->batch_file))
      .String("expectedKeyFile", Utf8Lossy(kit->expected_key_file));
  object.Close();
  return Succeed(std::move(out));
}

// Turns the bridge's outcome of one recovery into the page's answer.
using RecoveryAnswer = Answer (*)(std::variant<RecoverResult, SecureString>&& outcome);

Answer RecoverResultAnswer(std::variant<RecoverResult, SecureString>&& outcome) {
  if (auto* error = std::get_if<SecureString>(&outcome)) return Answer{false, std::move(*error)};
  return Succeed(RecoverResultJson(std::get<RecoverResult>(outcome)));
}

// The answer of verify_backup: {"ok","msg","log_msg","summary"}, with the
// counts on success and null on a failed recovery. The recovered-key file
// text is wiped once counted.
Answer VerifyAnswer(std::variant<RecoverResult, SecureString>&& outcome) {
  if (auto* error = std::get_if<SecureString>(&outcome)) return Answer{false, std::move(*error)};
  RecoverResult& result = std::get<RecoverResult>(outcome);
  SecureString summary("null");
  if (result.ok) {
    const auto counted = CountRecoveredKeys(result);
    if (const auto* cause = std::get_if<std::string>(&counted)) {
      return Fail("统计恢复结果失败: " + *cause);
    }
    summary = KeyFileSummaryJson(std::get<KeyFileSummary>(counted));
  }
  SecureString out;
  JsonObjectWriter object(out);
  object.Bool("ok", result.ok)
      .String("msg", result.msg)
      .String("log_msg", result.log_msg)
      .Json("summary", summary);
  object.Close();
  return Succeed(std::move(out));
}

// The main-thread part of a command that runs the core on the three mnemonics
// and the wallet data file: reads `shard1`, `shard2`, `shard3`, `keyFile` in
// that order (the first faulty one is reported), and returns the work that
// applies the blank rules and calls the core on wiping copies of the
// untrimmed texts, answering through `to_answer`. `command` names the command
// in argument errors; `env` must outlive the work.
CommandStep RecoveryStep(const CommandMessage& args, std::string_view command,
                         const CommandEnv& env, RecoveryAnswer to_answer) {
  static constexpr std::array<const char*, 4> kKeys = {"shard1", "shard2", "shard3", "keyFile"};
  const auto read = StringArgs(args, command, kKeys);
  if (const auto* error = std::get_if<std::string>(&read)) return Fail(*error);
  const auto& texts = std::get<std::array<const SecureString*, 4>>(read);
  // Refused before any copy is made, at once.
  if (texts[3]->size() > kWindowMaxWalletBytes) return Fail(kWindowWalletTooLarge);
  // A failed run's answer, so that the page shows the text as it is.
  if (env.machine_online()) {
    RecoverResult refused;
    refused.msg = SecureString(kOfflineRequired);
    return to_answer(std::move(refused));
  }
  // The message's own texts are wiped when this call returns; the work keeps copies.
  std::array<SecureString, 4> copies;
  for (std::size_t i = 0; i < copies.size(); ++i) copies[i].assign(*texts[i]);
  return OffThreadWork([&env, to_answer, in = std::move(copies)] {
    return to_answer(RecoverShowingProgress(env, in[0], in[1], in[2], in[3]));
  });
}

// The answer of a save asked for its details: the saved file's path and
// name, the counts of the content (null when it is no recovered-key file),
// and, only when there are any, the save's warning lines.
SecureString SavedFileJson(const std::string& path, std::string_view content,
                           const std::vector<std::string>& warnings) {
  SecureString out;
  JsonObjectWriter object(out);
  WriteSavedPath(object, path);
  const auto counted = SummarizeKeyFile(content);
  if (const auto* summary = std::get_if<KeyFileSummary>(&counted)) {
    object.Json("summary", KeyFileSummaryJson(*summary));
  } else {
    object.Null("summary");
  }
  WriteSaveWarnings(object, warnings);
  object.Close();
  return out;
}

Answer ExportPrivateKey(const CommandMessage& args, const CommandEnv& env) {
  auto arg = StringArg(args, "export_private_key", "content");
  if (const auto* error = std::get_if<std::string>(&arg)) return Fail(*error);
  const SecureString& content = *std::get<const SecureString*>(arg);
  const auto path = env.dialogs.ChooseFileToSave(
      {.proposed_name = PracticeName(args, "recovered_data.csv"), .folder = {}});
  if (!path) return Fail("CANCELLED");
  if (path->empty()) return Fail("保存文件失败: the chosen location has no local path");
  const SaveResult saved = WriteWholeFile(*path, content);
  if (!saved.cause.empty()) return Fail("保存文件失败: " + saved.cause);
  // Optional: `summary` true asks for the saved file's details instead of null.
  if (const CommandArg* details = FindArg(args, "summary");
      details != nullptr && details->is_true) {
    return Succeed(SavedFileJson(*path, content, SaveWarnings(saved)));
  }
  return Succeed(SecureString("null"));
}

// What the encrypted save carries from one part to the next; wiped when the
// last part lets go of it.
struct EncryptedSave {
  std::array<SecureString, 4> in;  // shard1, shard2, shard3, keyFile
  SecureString passphrase;
  RecoverResult result;
  std::string path;
};

// save_encrypted_private_key: recovers off the main thread, shows the save
// dialog proposing "recovered_data.csv.age", then encrypts (age v1, the
// passphrase) and saves off the main thread. The recovered keys never leave
// the shell: the answer is {"path","fileName","summary"} and, when there are
// any, "warnings", as export_private_key's. A failed recovery is answered
// with its message as the error text; a dismissed dialog with "CANCELLED".
CommandStep SaveEncryptedPrivateKey(const CommandMessage& args, const CommandEnv& env) {
  static constexpr std::string_view kName = "save_encrypted_private_key";
  static constexpr std::array<const char*, 5> kKeys = {"shard1", "shard2", "shard3", "keyFile",
                                                       "passphrase"};
  const auto read = StringArgs(args, kName, kKeys);
  if (const auto* error = std::get_if<std::string>(&read)) return Fail(*error);
  const auto& texts = std::get<std::array<const SecureString*, 5>>(read);
  if (!PassphraseLongEnough(*texts[4])) return Fail(kPassphraseTooShort);
  // Refused before any copy is made, at once, as for the plain recovery.
  if (texts[3]->size() > kWindowMaxWalletBytes) return Fail(kWindowWalletTooLarge);
  if (env.machine_online()) return Fail(kOfflineRequired);
  auto state = std::make_shared<EncryptedSave>();
  for (std::size_t i = 0; i < state->in.size(); ++i) state->in[i].assign(*texts[i]);
  state->passphrase.assign(*texts[4]);

  WorkThenMain parts;
  parts.work = [&env, state]() -> std::optional<Answer> {
    auto outcome =
        RecoverShowingProgress(env, state->in[0], state->in[1], state->in[2], state->in[3]);
    for (SecureString& text : state->in) SecureString().swap(text);
    if (auto failed = RecoveryFailure(outcome)) return failed;
    state->result = std::move(std::get<RecoverResult>(outcome));
    return std::nullopt;
  };
  parts.then = [&env, state,
                name = PracticeName(
                    args, "recovered_data.csv.age")]() -> std::variant<Answer, OffThreadWork> {
    const auto path = env.dialogs.ChooseFileToSave({.proposed_name = name, .folder = {}});
    if (!path) return Fail("CANCELLED");
    if (path->empty()) return Fail("保存文件失败: the chosen location has no local path");
    state->path = *path;
    return OffThreadWork([state] {
      const auto sealed = age::Encrypt(state->result.data, state->passphrase);
      SecureString().swap(state->passphrase);
      if (const auto* failure = std::get_if<age::Failure>(&sealed)) {
        return Fail("加密失败: " + failure->message);
      }
      const SaveResult saved = WriteWholeFile(state->path, std::get<std::string>(sealed));
      if (!saved.cause.empty()) return Fail("保存文件失败: " + saved.cause);
      return Succeed(SavedFileJson(state->path, state->result.data, SaveWarnings(saved)));
    });
  };
  return parts;
}

}  // namespace

CommandStep PrepareCommandMessage(std::string_view message, const CommandEnv& env) {
  // The arguments live in wiping memory and are wiped when `parsed` goes.
  const std::optional<CommandMessage> parsed = ReadCommandMessage(message);
  if (!parsed) return Fail("malformed command message");
  const std::string& name = parsed->name;
  if (name == "version") return Version(env);
  if (name == "session_info") return SessionInfo(*parsed, env);
  if (name == "select_key_file") return SelectKeyFile(*parsed, env);
  if (name == "recover_private_key") return RecoveryStep(*parsed, name, env, RecoverResultAnswer);
  if (name == "export_private_key") return ExportPrivateKey(*parsed, env);
  if (name == "verify_backup") return RecoveryStep(*parsed, name, env, VerifyAnswer);
  if (name == "save_encrypted_private_key") return SaveEncryptedPrivateKey(*parsed, env);
  if (name == "practice_kit") return PracticeKitAnswer(env);
  if (name == "select_sign_batch") return SelectSignBatch(*parsed, env);
  if (name == "select_recovered_key_file") return SelectRecoveredKeyFile(*parsed, env);
  if (name == "review_sign_batch") return ReviewSignBatch(*parsed, env);
  if (name == "sign_and_save_batch") return SignAndSaveBatch(*parsed, env);
  if (name == "export_watch_only") return ExportWatchOnly(*parsed, env);
  return Fail("command `" + name + "` not found");
}

std::optional<Answer> AnswerAtOnce(std::string_view message, const CommandEnv& env) {
  // Cheap first test: most messages are none of these two.
  if (message.find("recovery_progress") == std::string_view::npos &&
      message.find("cancel_recovery") == std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<CommandMessage> parsed = ReadCommandMessage(message);
  if (!parsed) return std::nullopt;
  if (parsed->name == "recovery_progress") {
    if (env.run == nullptr) return Succeed(SecureString(R"({"running":false,"done":0,"total":0})"));
    return Succeed(env.run->ProgressJson());
  }
  if (parsed->name == "cancel_recovery") {
    if (env.run != nullptr) env.run->RequestStop();
    return Succeed(SecureString("null"));
  }
  return std::nullopt;
}

Answer HandleCommandMessage(std::string_view message, const CommandEnv& env) {
  CommandStep step = PrepareCommandMessage(message, env);
  if (auto* work = std::get_if<OffThreadWork>(&step)) return (*work)();
  if (auto* parts = std::get_if<WorkThenMain>(&step)) {
    if (auto answer = parts->work()) return std::move(*answer);
    auto next = parts->then();
    if (auto* work = std::get_if<OffThreadWork>(&next)) return (*work)();
    return std::move(std::get<Answer>(next));
  }
  return std::move(std::get<Answer>(step));
}

}  // namespace kestrune::shell
