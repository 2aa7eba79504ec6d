// What the native commands share: their answers, their argument lookups,
// the recovery on the worker thread with its progress, and the saved file's
// members in an answer.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "commands/command_message.h"
#include "commands/commands.h"
#include "common/json_object.h"
#include "common/secure.h"

namespace kestrune::shell {

// The core's message for a failure that carries none of its own.
inline constexpr std::string_view kGenericRecoveryFailure =
    "恢复失败，请检测助记词或恢复文件是否正确";

inline Answer Fail(std::string_view text) { return Answer{false, SecureString(text)}; }
inline Answer Succeed(SecureString json_text) { return Answer{true, std::move(json_text)}; }

// Looks up a listed argument: it must be present with a string value.
// Returns the text, or the shell's error naming the command and the key.
std::variant<const SecureString*, std::string> StringArg(const CommandMessage& message,
                                                         std::string_view command, const char* key);

// Looks up the listed arguments `keys` in order, as StringArg does. Returns
// their texts, or the error of the first faulty one.
template <std::size_t N>
std::variant<std::array<const SecureString*, N>, std::string> StringArgs(
    const CommandMessage& message, std::string_view command,
    const std::array<const char*, N>& keys) {
  std::array<const SecureString*, N> texts{};
  for (std::size_t i = 0; i < N; ++i) {
    auto arg = StringArg(message, command, keys[i]);
    if (auto* error = std::get_if<std::string>(&arg)) return std::move(*error);
    texts[i] = std::get<const SecureString*>(arg);
  }
  return texts;
}

// Whether the optional boolean argument `key` is the literal true; absent or
// any other value is false.
bool TrueArg(const CommandMessage& message, std::string_view key);

// The name a save dialog proposes: `name`, with "practice-" in front when
// the optional argument `practice` is true.
std::string PracticeName(const CommandMessage& message, std::string_view name);

// RecoverChecked on the worker thread, with its progress and stop shown to
// the page through env.run when the window keeps one. A stop that comes
// after the last chunk still counts: the keys are wiped and the answer is
// kRunCancelled, so no save dialog follows.
std::variant<RecoverResult, SecureString> RecoverShowingProgress(const CommandEnv& env,
                                                                 std::string_view shard1,
                                                                 std::string_view shard2,
                                                                 std::string_view shard3,
                                                                 std::string_view key_file);

// The error text of a recovery that did not give keys: the bridge's error,
// or the core's message of a failed result (kGenericRecoveryFailure when it
// has none). Returns nothing for a successful result.
std::optional<Answer> RecoveryFailure(std::variant<RecoverResult, SecureString>& outcome);

// Writes the members "path" and "fileName" of a saved file.
void WriteSavedPath(JsonObjectWriter<SecureString>& object, const std::string& path);

// Writes "warnings", the save's warning lines, when there are any.
void WriteSaveWarnings(JsonObjectWriter<SecureString>& object,
                       const std::vector<std::string>& warnings);

}  // namespace kestrune::shell
