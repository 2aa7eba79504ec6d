#include "lib/commands.h"

#include <sodium.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "bridge/json_write.h"
#include "bridge/utf8.h"
#include "lib/file_io.h"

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

// Turns the bridge's outcome of one recovery into the page's answer.
using RecoveryAnswer = Answer (*)(std::variant<RecoverResult, SecureString>&& outcome);

Answer RecoverResultAnswer(std::variant<RecoverResult, SecureString>&& outcome) {
  if (auto* error = std::get_if<SecureString>(&outcome)) return Answer{false, std::move(*error)};
  return Succeed(RecoverResultJson(std::get<RecoverResult>(outcome)));
}

// The main-thread part of a command that runs the core on the three mnemonics
// and the wallet data file: reads `shard1`, `shard2`, `shard3`, `keyFile` in
// that order, refuses blank texts, and returns the work that calls the core on
// wiping copies of the untrimmed texts and answers through `to_answer`.
// `command` names the command in argument errors; `env` must outlive the work.
CommandStep RecoveryStep(const json& args, std::string_view command, const CommandEnv& env,
                         RecoveryAnswer to_answer) {
  static constexpr std::array<const char*, 4> kKeys = {"shard1", "shard2", "shard3", "keyFile"};
  std::array<const std::string*, 4> texts{};
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    auto arg = StringArg(args, command, kKeys[i]);
    if (const auto* error = std::get_if<std::string>(&arg)) return Fail(*error);
    texts[i] = std::get<const std::string*>(arg);
  }
  if (IsBlank(*texts[0]) || IsBlank(*texts[1]) || IsBlank(*texts[2])) {
    return Fail("所有分片都不能为空");
  }
  if (IsBlank(*texts[3])) return Fail("私钥文件内容不能为空");
  // The message's own texts are wiped when this call returns; the work keeps copies.
  std::array<SecureString, 4> copies;
  for (std::size_t i = 0; i < copies.size(); ++i) copies[i].assign(*texts[i]);
  return OffThreadWork([&env, to_answer, in = std::move(copies)] {
    return to_answer(env.core.Recover(in[0], in[1], in[2], in[3]));
  });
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

CommandStep PrepareCommandMessage(std::string_view message, const CommandEnv& env) {
  json parsed = json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object() || !parsed.contains("cmd") || !parsed["cmd"].is_string()) {
    WipeTexts(parsed);
    return Fail("malformed command message");
  }
  const std::string name = parsed["cmd"].get<std::string>();
  static const json kNoArgs = json::object();
  const auto args_it = parsed.find("args");
  const json& args = args_it != parsed.end() && args_it->is_object() ? *args_it : kNoArgs;

  CommandStep step;
  if (name == "version") {
    step = Version(env);
  } else if (name == "select_key_file") {
    step = SelectKeyFile(env);
  } else if (name == "recover_private_key") {
    step = RecoveryStep(args, name, env, RecoverResultAnswer);
  } else if (name == "export_private_key") {
    step = ExportPrivateKey(args, env);
  } else {
    step = Fail("command `" + name + "` not found");
  }
  WipeTexts(parsed);
  return step;
}

Answer HandleCommandMessage(std::string_view message, const CommandEnv& env) {
  CommandStep step = PrepareCommandMessage(message, env);
  if (auto* work = std::get_if<OffThreadWork>(&step)) return (*work)();
  return std::move(std::get<Answer>(step));
}

}  // namespace kestrune::shell
