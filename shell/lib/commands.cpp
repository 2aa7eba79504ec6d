#include "lib/commands.h"

#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "bridge/json_write.h"
#include "bridge/utf8.h"
#include "lib/file_io.h"
#include "lib/recover_call.h"
#include "summary/key_file_summary.h"

namespace kestrune::shell {
namespace {

using json = nlohmann::json;

Answer Fail(std::string_view text) { return Answer{false, SecureString(text)}; }
Answer Succeed(SecureString json_text) { return Answer{true, std::move(json_text)}; }

// Looks up a listed argument: it must be present with a string value.
// Returns the text, or the shell's error naming the command and the key.
std::variant<const std::string*, std::string> StringArg(const json& args, std::string_view command,
                                                        const char* key) {
  const auto it = args.find(key);
  const std::string where =
      "command `" + std::string(command) + "`: argument `" + std::string(key) + "`";
  if (it == args.end()) return where + " is missing";
  if (!it->is_string()) return where + " must be a string";
  return &it->get_ref<const std::string&>();
}

Answer Version(const CommandEnv& env) { return Succeed(JsonString(env.core.Version())); }

Answer SelectKeyFile(const CommandEnv& env) {
  const auto path = env.dialogs.ChooseFileToOpen();
  if (!path) return Fail("CANCELLED");
  auto read = ReadWholeFileUtf8(*path);
  if (const auto* cause = std::get_if<std::string>(&read)) return Fail("读取文件失败: " + *cause);
  const SecureString& content = std::get<SecureString>(read);
  SecureString out(R"({"path":)");
  AppendJsonString(Utf8Lossy(*path), out);
  out.append(R"(,"content":)");
  AppendJsonString(content, out);
  out.push_back('}');
  return Succeed(std::move(out));
}

// Reads the four recovery arguments of `command` in the order shard1, shard2,
// shard3, keyFile (the first faulty one is reported), then runs the recovery.
// Returns the core's result, whatever its ok, or the failed answer.
std::variant<RecoverResult, Answer> RunRecovery(const json& args, std::string_view command,
                                                const CommandEnv& env) {
  static constexpr std::array<const char*, 4> kKeys = {"shard1", "shard2", "shard3", "keyFile"};
  std::array<const std::string*, 4> texts{};
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    auto arg = StringArg(args, command, kKeys[i]);
    if (const auto* error = std::get_if<std::string>(&arg)) return Fail(*error);
    texts[i] = std::get<const std::string*>(arg);
  }
  auto result = RecoverChecked(env.core, *texts[0], *texts[1], *texts[2], *texts[3]);
  if (auto* error = std::get_if<SecureString>(&result)) return Answer{false, std::move(*error)};
  return std::move(std::get<RecoverResult>(result));
}

Answer RecoverPrivateKey(const json& args, const CommandEnv& env) {
  auto run = RunRecovery(args, "recover_private_key", env);
  if (auto* answer = std::get_if<Answer>(&run)) return std::move(*answer);
  return Succeed(RecoverResultJson(std::get<RecoverResult>(run)));
}

// Recovers and proves every key like recover_private_key, but answers only
// {"ok","msg","log_msg","summary"}: the counts on success, null on a failed
// recovery. The recovered-key file text is wiped once counted.
Answer VerifyBackup(const json& args, const CommandEnv& env) {
  auto run = RunRecovery(args, "verify_backup", env);
  if (auto* answer = std::get_if<Answer>(&run)) return std::move(*answer);
  RecoverResult result = std::move(std::get<RecoverResult>(run));
  SecureString summary("null");
  if (result.ok) {
    const auto counted = CountRecoveredKeys(result);
    if (const auto* cause = std::get_if<std::string>(&counted)) {
      return Fail("统计恢复结果失败: " + *cause);
    }
    summary = KeyFileSummaryJson(std::get<KeyFileSummary>(counted));
  }
  SecureString out(R"({"ok":)");
  out.append(result.ok ? "true" : "false");
  out.append(R"(,"msg":)");
  AppendJsonString(result.msg, out);
  out.append(R"(,"log_msg":)");
  AppendJsonString(result.log_msg, out);
  out.append(R"(,"summary":)");
  out.append(summary);
  out.push_back('}');
  return Succeed(std::move(out));
}

// The answer of a save asked for its details: the saved file's path and
// name, and the counts of the content (null when it is no recovered-key file).
SecureString SavedFileJson(const std::string& path, std::string_view content) {
  const SecureString text_path = Utf8Lossy(path);
  const std::size_t slash = text_path.rfind('/');
  SecureString out(R"({"path":)");
  AppendJsonString(text_path, out);
  out.append(R"(,"fileName":)");
  AppendJsonString(std::string_view(text_path).substr(slash == SecureString::npos ? 0 : slash + 1),
                   out);
  out.append(R"(,"summary":)");
  const auto counted = SummarizeKeyFile(content);
  const auto* summary = std::get_if<KeyFileSummary>(&counted);
  out.append(summary != nullptr ? KeyFileSummaryJson(*summary) : SecureString("null"));
  out.push_back('}');
  return out;
}

Answer ExportPrivateKey(const json& args, const CommandEnv& env) {
  auto arg = StringArg(args, "export_private_key", "content");
  if (const auto* error = std::get_if<std::string>(&arg)) return Fail(*error);
  const std::string& content = *std::get<const std::string*>(arg);
  const auto path = env.dialogs.ChooseFileToSave();
  if (!path) return Fail("CANCELLED");
  if (const std::string cause = WriteWholeFile(*path, content); !cause.empty()) {
    return Fail("保存文件失败: " + cause);
  }
  // Optional: `summary` true asks for the saved file's details instead of null.
  const auto details = args.find("summary");
  if (details != args.end() && details->is_boolean() && details->get<bool>()) {
    return Succeed(SavedFileJson(*path, content));
  }
  return Succeed(SecureString("null"));
}

// Wipes every text in a parsed message: its arguments may hold mnemonics,
// the wallet data file or recovered keys.
void WipeTexts(json& value) {
  if (value.is_string()) {
    auto& s = value.get_ref<std::string&>();
    sodium_memzero(s.data(), s.size());
  } else if (value.is_structured()) {
    for (auto& item : value) WipeTexts(item);
  }
}

}  // namespace

Answer HandleCommandMessage(std::string_view message, const CommandEnv& env) {
  json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    WipeTexts(parsed);
    return Fail("malformed command message");
  }
  const std::string name = parsed["cmd"].get<std::string>();
  static const json kNoArgs = json::object();
  const auto args_it = parsed.find("args");
  const json& args = args_it != parsed.end() && args_it->is_object() ? *args_it : kNoArgs;

  Answer answer;
  if (name == "version") {
    answer = Version(env);
  } else if (name == "select_key_file") {
    answer = SelectKeyFile(env);
  } else if (name == "recover_private_key") {
    answer = RecoverPrivateKey(args, env);
  } else if (name == "export_private_key") {
    answer = ExportPrivateKey(args, env);
  } else if (name == "verify_backup") {
    answer = VerifyBackup(args, env);
  } else {
    answer = Fail("command `" + name + "` not found");
  }
  WipeTexts(parsed);
  return answer;
}

}  // namespace kestrune::shell
