#include "commands/commands.h"

#include <sodium.h>

#include <array>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "commands/command_message.h"
#include "commands/file_io.h"
#include "commands/recover_call.h"
#include "common/json_object.h"
#include "common/json_string.h"
#include "common/utf8.h"
#include "summary/key_file_summary.h"

namespace kestrune::shell {
namespace {

Answer Fail(std::string_view text) { return Answer{false, SecureString(text)}; }
Answer Succeed(SecureString json_text) { return Answer{true, std::move(json_text)}; }

// Looks up a listed argument: it must be present with a string value.
// Returns the text, or the shell's error naming the command and the key.
std::variant<const SecureString*, std::string> StringArg(const CommandMessage& message,
                                                         std::string_view command,
                                                         const char* key) {
  const CommandArg* arg = FindArg(message, key);
  const std::string where =
      "command `" + std::string(command) + "`: argument `" + std::string(key) + "`";
  if (arg == nullptr) return where + " is missing";
  if (!arg->is_string) return where + " must be a string";
  return &arg->text;
}

Answer Version(const CommandEnv& env) {
  SecureString out;
  AppendJsonString(out, env.core.Version(), JsonEscapes::kRequired);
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

// The dialog on the main thread; the file is read by the returned work, so
// that a slow medium or a large file never holds up the window.
CommandStep SelectKeyFile(const CommandEnv& env) {
  auto path = env.dialogs.ChooseFileToOpen();
  if (!path) return Fail("CANCELLED");
  if (path->empty()) return Fail("读取文件失败: the chosen file has no local path");
  return OffThreadWork([chosen = std::move(*path)] { return ReadKeyFile(chosen); });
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
  std::array<const SecureString*, 4> texts{};
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    auto arg = StringArg(args, command, kKeys[i]);
    if (const auto* error = std::get_if<std::string>(&arg)) return Fail(*error);
    texts[i] = std::get<const SecureString*>(arg);
  }
  // Refused before any copy is made, at once.
  if (texts[3]->size() > kWindowMaxWalletBytes) return Fail(kWindowWalletTooLarge);
  // The message's own texts are wiped when this call returns; the work keeps copies.
  std::array<SecureString, 4> copies;
  for (std::size_t i = 0; i < copies.size(); ++i) copies[i].assign(*texts[i]);
  return OffThreadWork([&env, to_answer, in = std::move(copies)] {
    if (env.run == nullptr) return to_answer(RecoverChecked(env.core, in[0], in[1], in[2], in[3]));
    env.run->Start();
    struct Ending {
      RecoveryRunState* run;
      ~Ending() { run->End(); }
    } ending{env.run};
    const RunControl control = env.run->Control();
    return to_answer(RecoverChecked(env.core, in[0], in[1], in[2], in[3], &control));
  });
}

// The answer of a save asked for its details: the saved file's path and
// name, the counts of the content (null when it is no recovered-key file),
// and, only when there are any, the save's warning lines.
SecureString SavedFileJson(const std::string& path, std::string_view content,
                           const std::vector<std::string>& warnings) {
  const SecureString text_path = Utf8Lossy(path);
  const std::size_t slash = text_path.rfind('/');
  SecureString out;
  JsonObjectWriter object(out);
  object.String("path", text_path)
      .String("fileName",
              std::string_view(text_path).substr(slash == SecureString::npos ? 0 : slash + 1));
  const auto counted = SummarizeKeyFile(content);
  if (const auto* summary = std::get_if<KeyFileSummary>(&counted)) {
    object.Json("summary", KeyFileSummaryJson(*summary));
  } else {
    object.Null("summary");
  }
  if (!warnings.empty()) {
    std::string lines = "[";
    for (const std::string& line : warnings) {
      if (lines.size() > 1) lines += ',';
      AppendJsonString(lines, line, JsonEscapes::kRequired);
    }
    object.Json("warnings", lines + "]");
  }
  object.Close();
  return out;
}

Answer ExportPrivateKey(const CommandMessage& args, const CommandEnv& env) {
  auto arg = StringArg(args, "export_private_key", "content");
  if (const auto* error = std::get_if<std::string>(&arg)) return Fail(*error);
  const SecureString& content = *std::get<const SecureString*>(arg);
  const auto path = env.dialogs.ChooseFileToSave();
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

}  // namespace

CommandStep PrepareCommandMessage(std::string_view message, const CommandEnv& env) {
  // The arguments live in wiping memory and are wiped when `parsed` goes.
  const std::optional<CommandMessage> parsed = ReadCommandMessage(message);
  if (!parsed) return Fail("malformed command message");
  const std::string& name = parsed->name;
  if (name == "version") return Version(env);
  if (name == "select_key_file") return SelectKeyFile(env);
  if (name == "recover_private_key") return RecoveryStep(*parsed, name, env, RecoverResultAnswer);
  if (name == "export_private_key") return ExportPrivateKey(*parsed, env);
  if (name == "verify_backup") return RecoveryStep(*parsed, name, env, VerifyAnswer);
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
  return std::move(std::get<Answer>(step));
}

}  // namespace kestrune::shell
