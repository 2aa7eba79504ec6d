/*
 * Gathers the steps that several commands share between reading their arguments and answering the
 * page. A recovery's outcome goes through RecoveryFailure before its keys are used, and the two
 * writers add members to an object that the caller opens and closes.
 */
#include "commands/command_parts.h"

#include "commands/recover_call.h"
#include "common/json_string.h"
#include "common/utf8.h"

namespace kestrune::shell {

std::variant<const SecureString*, std::string> StringArg(const CommandMessage& message,
                                                         std::string_view command,
                                                         const char* key) {
  const CommandArg* arg = FindArg(message, key);
  const std::string where =
      "command `" + std::string(command) + "`: argument `" + std::string(key) + "`";
  if (arg == nullptr) return where + " is missing";
  if (!arg->is_string) return where + " must be a string";
  // Points into `message`, so it is valid only while the message lives; work that outlasts it
  // needs a copy.
  return &arg->text;
}

bool TrueArg(const CommandMessage& message, std::string_view key) {
  const CommandArg* arg = FindArg(message, key);
  return arg != nullptr && arg->is_true;
}

std::string PracticeName(const CommandMessage& message, std::string_view name) {
  return (TrueArg(message, "practice") ? "practice-" : "") + std::string(name);
}

std::variant<RecoverResult, SecureString> RecoverShowingProgress(const CommandEnv& env,
                                                                 std::string_view shard1,
                                                                 std::string_view shard2,
                                                                 std::string_view shard3,
                                                                 std::string_view key_file) {
  if (env.run == nullptr) return RecoverChecked(env.core, shard1, shard2, shard3, key_file);
  env.run->Start();
  // Calls End() on each way out, an exception included, so the run cannot stay marked as started.
  struct Ending {
    RecoveryRunState* run;
    ~Ending() { run->End(); }
  } ending{env.run};
  const RunControl control = env.run->Control();
  auto outcome = RecoverChecked(env.core, shard1, shard2, shard3, key_file, &control);
  if (control.cancel->load()) {
    // Swapping with an empty temporary wipes the keys here, when the temporary dies, instead of
    // leaving them to `outcome`.
    if (auto* result = std::get_if<RecoverResult>(&outcome)) SecureString().swap(result->data);
    return SecureString(kRunCancelled);
  }
  return outcome;
}

std::optional<Answer> RecoveryFailure(std::variant<RecoverResult, SecureString>& outcome) {
  // Moves the text out, so `outcome` no longer holds a usable error afterwards.
  if (auto* error = std::get_if<SecureString>(&outcome)) return Answer{false, std::move(*error)};
  const RecoverResult& result = std::get<RecoverResult>(outcome);
  if (result.ok) return std::nullopt;
  return Fail(result.msg.empty() ? std::string_view(kGenericRecoveryFailure)
                                 : std::string_view(result.msg));
}

void WriteSavedPath(JsonObjectWriter<SecureString>& object, const std::string& path) {
  const SecureString text_path = Utf8Lossy(path);
  // For "/media/usb/a.csv" the last slash is at 10, so the name starts at 11: "a.csv". Without a
  // slash the whole path is the name.
  const std::size_t slash = text_path.rfind('/');
  object.String("path", text_path)
      .String("fileName",
              std::string_view(text_path).substr(slash == SecureString::npos ? 0 : slash + 1));
}

void WriteSaveWarnings(JsonObjectWriter<SecureString>& object,
                       const std::vector<std::string>& warnings) {
  if (warnings.empty()) return;
  std::string lines = "[";
  for (const std::string& line : warnings) {
    // A size above 1 means an entry already follows the bracket, so two warnings give ["a","b"]
    // with no leading comma.
    if (lines.size() > 1) lines += ',';
    AppendJsonString(lines, line, JsonEscapes::kRequired);
  }
  object.Json("warnings", lines + "]");
}

}  // namespace kestrune::shell
