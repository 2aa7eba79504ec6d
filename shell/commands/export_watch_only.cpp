/*
 * Turns three shards and a key file into a saved JSON of public data, in steps handed from thread
 * to thread. Bad input is refused before any work is queued; recovery and JSON building then run
 * first, the dialog next, the write last. One shared state object carries the results between
 * them, and a failure at any step becomes the answer and ends the chain.
 */
#include "commands/export_watch_only.h"

#include <array>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/command_parts.h"
#include "commands/file_io.h"
#include "commands/watch_only.h"

namespace kestrune::shell {

CommandStep ExportWatchOnly(const CommandMessage& args, const CommandEnv& env) {
  static constexpr std::array<const char*, 4> kKeys = {"shard1", "shard2", "shard3", "keyFile"};
  // The order of kKeys fixes the indexes used below: 0 to 2 are the shards, 3 is the key file.
  const auto read = StringArgs(args, "export_watch_only", kKeys);
  if (const auto* error = std::get_if<std::string>(&read)) return Fail(*error);
  const auto& texts = std::get<std::array<const SecureString*, 4>>(read);
  if (texts[3]->size() > kWindowMaxWalletBytes) return Fail(kWindowWalletTooLarge);
  if (env.machine_online()) return Fail(kOfflineRequired);

  // What the parts share: the inputs until the recovery, then the export
  // (public keys only) and where it goes.
  struct Export {
    std::array<SecureString, 4> in;
    std::string json;
    std::size_t addresses = 0;
    std::string path;
  };
  auto state = std::make_shared<Export>();
  for (std::size_t i = 0; i < state->in.size(); ++i) state->in[i].assign(*texts[i]);

  WorkThenMain parts;
  parts.work = [&env, state]() -> std::optional<Answer> {
    auto outcome =
        RecoverShowingProgress(env, state->in[0], state->in[1], state->in[2], state->in[3]);
    // Swapping with an empty temporary frees each buffer, and comes before the failure check so
    // that a failed recovery drops the inputs too.
    for (SecureString& text : state->in) SecureString().swap(text);
    if (auto failed = RecoveryFailure(outcome)) return failed;
    RecoverResult& result = std::get<RecoverResult>(outcome);
    auto built = WatchOnlyJson(result.data);
    // The recovered data goes before the result is examined, so neither outcome keeps it through
    // the dialog.
    SecureString().swap(result.data);
    if (built.index() == 1) return Fail("导出失败: " + std::get<1>(built));
    state->json = std::move(std::get<0>(built));
    state->addresses = nlohmann::json::parse(state->json)["addresses"].size();
    return std::nullopt;
  };
  parts.then =
      [&env, state,
       name = PracticeName(args, "watch_only.json")]() -> std::variant<Answer, OffThreadWork> {
    const auto path = env.dialogs.ChooseFileToSave({.proposed_name = name, .folder = {}});
    if (!path) return Fail("CANCELLED");
    if (path->empty()) return Fail("保存文件失败: the chosen location has no local path");
    state->path = *path;
    return OffThreadWork([state] {
      const SaveResult saved = WriteWholeFile(state->path, state->json);
      if (!saved.cause.empty()) return Fail("保存文件失败: " + saved.cause);
      SecureString out;
      JsonObjectWriter object(out);
      WriteSavedPath(object, state->path);
      object.Number("addresses", state->addresses);
      WriteSaveWarnings(object, SaveWarnings(saved));
      object.Close();
      return Succeed(std::move(out));
    });
  };
  return parts;
}

}  // namespace kestrune::shell
