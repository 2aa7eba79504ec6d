/*
 * Carries out the window's signing commands: choosing a batch or key file, reviewing a batch, and
 * signing it into a saved file. Dialogs and argument checks come first, and slow work such as
 * recovery, decryption and signing is handed back to run off the main thread. Review and signing
 * share one path: the arguments become a SignInput, that yields the key file's text, and the text
 * yields keys and a prepared batch. Review drops these after describing them, so signing builds
 * its own from its own arguments.
 */
#include "commands/sign_commands.h"

#include <array>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "batch/batch.h"
#include "batch/batch_review_json.h"
#include "commands/command_parts.h"
#include "commands/file_io.h"
#include "commands/recovered_key_file.h"
#include "common/json_string.h"
#include "common/processors.h"
#include "common/utf8.h"
#include "keys/recovered_keys.h"

namespace kestrune::shell {
namespace {

// The count of lines that hold more than spaces and tabs, as the batch
// reader counts what it signs.
std::size_t NonBlankLines(std::string_view text) {
  std::size_t count = 0;
  while (!text.empty()) {
    // A last line without a line feed gives npos, which is cut to the text's size. "a\n\n b"
    // counts 2: "a", an empty line that is skipped, then " b".
    const std::size_t end = std::min(text.find('\n'), text.size());
    if (text.substr(0, end).find_first_not_of(" \t\r") != std::string_view::npos) ++count;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return count;
}

// The pinned destinations of `to`: separated by white space or commas.
std::vector<std::string> PinnedRecipients(std::string_view to) {
  std::vector<std::string> out;
  constexpr std::string_view kSeparators = " \t\r\n,";
  while (!to.empty()) {
    const std::size_t start = to.find_first_not_of(kSeparators);
    // Only separators are left, as after a trailing comma; no empty destination is added. "A, B,"
    // gives "A" and "B".
    if (start == std::string_view::npos) break;
    to.remove_prefix(start);
    const std::size_t end = std::min(to.find_first_of(kSeparators), to.size());
    out.emplace_back(to.substr(0, end));
    to.remove_prefix(end);
  }
  return out;
}

// What a signing command reads from its call; the secrets in wiping memory.
struct SignInput {
  // Copies of the arguments, so the work that runs later holds its own texts.
  std::string batch;
  std::vector<std::string> pinned;
  bool from_file = false;
  std::array<SecureString, 4> recovery;  // shard1, shard2, shard3, keyFile
  std::string keys_path;
  SecureString passphrase;
};

// Reads the arguments of review_sign_batch and sign_and_save_batch, and
// applies the refusals that come at once: the wallet file's size, a machine
// that is online. Returns the input, or the answer of the refusal.
std::variant<std::shared_ptr<SignInput>, Answer> ReadSignInput(const CommandMessage& args,
                                                               std::string_view command,
                                                               const CommandEnv& env) {
  // The batch arguments are checked before the keys' arguments, and the online test comes last, so
  // a malformed call gets its argument error even on an online machine.
  static constexpr std::array<const char*, 2> kBatchKeys = {"batch", "to"};
  const auto batch = StringArgs(args, command, kBatchKeys);
  if (const auto* error = std::get_if<std::string>(&batch)) return Fail(*error);
  auto in = std::make_shared<SignInput>();
  // The presence of keysPath alone chooses the saved file over the mnemonics; shares sent along
  // with it are not read.
  if (FindArg(args, "keysPath") != nullptr) {
    static constexpr std::array<const char*, 2> kKeys = {"keysPath", "passphrase"};
    const auto read = StringArgs(args, command, kKeys);
    if (const auto* error = std::get_if<std::string>(&read)) return Fail(*error);
    const auto& texts = std::get<std::array<const SecureString*, 2>>(read);
    in->from_file = true;
    in->keys_path.assign(*texts[0]);
    in->passphrase.assign(*texts[1]);
  } else {
    static constexpr std::array<const char*, 4> kKeys = {"shard1", "shard2", "shard3", "keyFile"};
    const auto read = StringArgs(args, command, kKeys);
    if (const auto* error = std::get_if<std::string>(&read)) return Fail(*error);
    const auto& texts = std::get<std::array<const SecureString*, 4>>(read);
    // Tested before the copy below, so an oversized wallet text is refused without being
    // duplicated.
    if (texts[3]->size() > kWindowMaxWalletBytes) return Fail(kWindowWalletTooLarge);
    for (std::size_t i = 0; i < in->recovery.size(); ++i) in->recovery[i].assign(*texts[i]);
  }
  if (env.machine_online()) return Fail(kOfflineRequired);
  const auto& texts = std::get<std::array<const SecureString*, 2>>(batch);
  in->batch.assign(*texts[0]);
  in->pinned = PinnedRecipients(*texts[1]);
  return in;
}

// The recovered-key file text of the input: recovered from the mnemonics
// through the window's recovery, or read from the saved file and opened.
// The input's secrets are wiped once used.
std::variant<SecureString, Answer> KeyFileText(SignInput& in, const CommandEnv& env) {
  if (!in.from_file) {
    auto outcome =
        RecoverShowingProgress(env, in.recovery[0], in.recovery[1], in.recovery[2], in.recovery[3]);
    // The swap hands each buffer to a temporary that dies at once. It comes before the outcome is
    // looked at, so a failed recovery drops the mnemonics too.
    for (SecureString& text : in.recovery) SecureString().swap(text);
    if (auto failed = RecoveryFailure(outcome)) return std::move(*failed);
    return std::move(std::get<RecoverResult>(outcome).data);
  }
  auto file = ReadWholeFile(in.keys_path);
  if (const auto* cause = std::get_if<std::string>(&file)) return Fail("读取文件失败: " + *cause);
  SecureString& text = std::get<SecureString>(file);
  // A text without the age version line is returned as it is, and the passphrase plays no part.
  if (!IsAgeFileText(text)) return std::move(text);
  auto opened = DecryptKeyFile(text, in.passphrase);
  SecureString().swap(in.passphrase);
  if (auto* error = std::get_if<std::string>(&opened)) return Fail(*error);
  return std::move(std::get<SecureString>(opened));
}

// The keys and the batch prepared with them; the batch points into the
// keys, so both stay where they are made. Wiped when it goes.
struct PreparedSigning {
  std::shared_ptr<SignInput> in;
  std::optional<signing::RecoveredKeys> keys;
  // Declared after `keys`, so that destruction, which runs in reverse order, drops the batch
  // before the keys it points into. Wipe keeps the same order by hand.
  std::optional<signing::PreparedBatch> batch;
  std::string path;
  void Wipe() {
    batch.reset();
    keys.reset();
  }
};

// Rebuilds the keys and prepares the batch into `state`. Returns the answer
// of a failure, or nothing.
std::optional<Answer> Prepare(PreparedSigning& state, const CommandEnv& env) {
  // One handler covers recovery, reading, decryption and preparation, so running out of memory at
  // any of these steps becomes an answer instead of an exception leaving the worker.
  try {
    auto text = KeyFileText(*state.in, env);
    if (auto* failed = std::get_if<Answer>(&text)) return std::move(*failed);
    auto keys = signing::ReadRecoveredKeys(std::get<SecureString>(text));
    SecureString().swap(std::get<SecureString>(text));  // the keys live on in `keys` alone
    if (const auto* refused = std::get_if<signing::Refused>(&keys)) {
      return Fail("读取私钥失败: " + refused->reason);
    }
    // The keys must reach their final place before PrepareBatch runs: the batch will point into
    // *state.keys, and moving the keys afterwards could leave it pointing at the old object.
    state.keys.emplace(std::move(std::get<signing::RecoveredKeys>(keys)));
    signing::BatchOptions options;
    options.pinnedRecipients = state.in->pinned;
    // The page's field, not the terminal tool's option.
    options.outsidePinned = " 不在允许的收款地址中";
    options.callUnderPins = "填写了允许的收款地址时拒绝签名";
    auto prepared = signing::PrepareBatch(state.in->batch, *state.keys, options);
    if (const auto* refused = std::get_if<signing::Refused>(&prepared)) {
      // The keys are already in the state here, so a refused batch must drop them; the earlier
      // returns have none stored yet.
      state.Wipe();
      return Fail("拒绝签名: " + refused->reason);
    }
    state.batch.emplace(std::move(std::get<signing::PreparedBatch>(prepared)));
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    state.Wipe();
    return Fail("读取私钥失败: not enough memory");
  }
}

const char* FamilyName(signing::KeyFamily family) {
  switch (family) {
    case signing::KeyFamily::kEvm:
      return "evm";
    case signing::KeyFamily::kTron:
      return "tron";
    case signing::KeyFamily::kSolana:
      return "solana";
    // Both Bitcoin networks share one name, so a batch that mixes them lists "bitcoin" once.
    case signing::KeyFamily::kBitcoin:
    case signing::KeyFamily::kBitcoinTestnet:
      return "bitcoin";
  }
  return "evm";
}

// The batch's families in order of first use, as a JSON array.
std::string FamiliesJson(const signing::PreparedBatch& batch) {
  std::vector<std::string_view> seen;
  std::string out = "[";
  for (std::size_t i = 0; i < batch.size(); ++i) {
    const std::string_view name = FamilyName(batch.family(i));
    // Compares names, not enum values. Families evm, tron, evm give a list of evm and tron; an
    // empty batch gives "[]".
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    if (!seen.empty()) out += ',';
    seen.push_back(name);
    AppendJsonString(out, name, JsonEscapes::kRequired);
  }
  return out + "]";
}

}  // namespace

CommandStep SelectSignBatch(const CommandMessage& args, const CommandEnv& env) {
  OpenDialog dialog{.title = "选择待签名文件",
                    .filter_name = "JSON Lines 文件",
                    .patterns = {"*.[jJ][sS][oO][nN][lL]"},
                    .folder = {},
                    .file = {}};
  if (TrueArg(args, "practice")) dialog.folder = env.practice_folder();
  auto path = env.dialogs.ChooseFileToOpen(dialog);
  // No path means the dialog was cancelled, while an empty one means a choice without a local
  // path; the two get different answers.
  if (!path) return Fail("CANCELLED");
  if (path->empty()) return Fail("读取文件失败: the chosen file has no local path");
  // The work owns the chosen path and captures neither the arguments nor the environment.
  return OffThreadWork([chosen = std::move(*path)] {
    try {
      auto read = ReadWholeFileUtf8(chosen);
      if (const auto* cause = std::get_if<std::string>(&read)) {
        return Fail("读取文件失败: " + *cause);
      }
      const SecureString& content = std::get<SecureString>(read);
      SecureString out;
      JsonObjectWriter object(out);
      WriteSavedPath(object, chosen);
      object.String("content", content).Number("lines", NonBlankLines(content));
      object.Close();
      return Succeed(std::move(out));
    } catch (const std::bad_alloc&) {
      return Fail("读取文件失败: not enough memory to read the file");
    }
  });
}

CommandStep SelectRecoveredKeyFile(const CommandMessage& args, const CommandEnv& env) {
  OpenDialog dialog{.title = "选择私钥文件",
                    .filter_name = "私钥文件（.csv、.age）",
                    .patterns = {"*.[cC][sS][vV]", "*.[aA][gG][eE]"},
                    .folder = {},
                    .file = {}};
  if (TrueArg(args, "practice")) dialog.folder = env.practice_folder();
  auto path = env.dialogs.ChooseFileToOpen(dialog);
  if (!path) return Fail("CANCELLED");
  if (path->empty()) return Fail("读取文件失败: the chosen file has no local path");
  return OffThreadWork([chosen = std::move(*path)] {
    // Looks at the file's first bytes only. The answer tells the page whether the file is
    // encrypted; no key is read or decrypted at this step.
    const auto encrypted = KeyFileIsEncrypted(chosen);
    if (const auto* cause = std::get_if<std::string>(&encrypted)) {
      return Fail("读取文件失败: " + *cause);
    }
    SecureString out;
    JsonObjectWriter object(out);
    WriteSavedPath(object, chosen);
    object.Bool("encrypted", std::get<bool>(encrypted));
    object.Close();
    return Succeed(std::move(out));
  });
}

CommandStep ReviewSignBatch(const CommandMessage& args, const CommandEnv& env) {
  auto read = ReadSignInput(args, "review_sign_batch", env);
  if (auto* refused = std::get_if<Answer>(&read)) return std::move(*refused);
  // `env` is captured by reference, so it must outlive the work; the input is held through its
  // shared pointer.
  return OffThreadWork([&env, in = std::get<std::shared_ptr<SignInput>>(std::move(read))] {
    PreparedSigning state;
    state.in = in;
    if (auto failed = Prepare(state, env)) return std::move(*failed);
    // The review is read from the batch, so its JSON is built before the wipe below.
    Answer answer = Succeed(SecureString(signing::BatchReviewJson(state.batch->review())));
    state.Wipe();
    return answer;
  });
}

CommandStep SignAndSaveBatch(const CommandMessage& args, const CommandEnv& env) {
  auto read = ReadSignInput(args, "sign_and_save_batch", env);
  if (auto* refused = std::get_if<Answer>(&read)) return std::move(*refused);
  // Shared by the preparation, the save dialog and the signing, which run one after another; the
  // keys and batch stay at one address across all three.
  auto state = std::make_shared<PreparedSigning>();
  state->in = std::get<std::shared_ptr<SignInput>>(std::move(read));

  WorkThenMain parts;
  parts.work = [&env, state]() -> std::optional<Answer> { return Prepare(*state, env); };
  // Asks for the place only once the batch is prepared, so a refused batch never opens the dialog.
  // The proposed name is worked out now, while the arguments are at hand.
  parts.then = [&env, state,
                name = PracticeName(
                    args, "signed_transactions.jsonl")]() -> std::variant<Answer, OffThreadWork> {
    const auto path = env.dialogs.ChooseFileToSave({.proposed_name = name, .folder = {}});
    // Without a usable path nothing will be signed, so the keys go before either answer is
    // returned.
    if (!path || path->empty()) state->Wipe();
    if (!path) return Fail("CANCELLED");
    if (path->empty()) return Fail("保存文件失败: the chosen location has no local path");
    state->path = *path;
    return OffThreadWork([state] {
      // Both are taken before signing because the wipe that follows it empties state->batch, and
      // the answer still needs them.
      const std::size_t lines = state->batch->size();
      const std::string families = FamiliesJson(*state->batch);
      // Signed straight into the file being saved, never held whole; a
      // refusal abandons the save.
      std::optional<signing::Refused> refused;
      // The callback's result decides the save: false, given when SignBatch refuses, abandons it.
      // The refusal is kept outside the callback so its reason survives.
      const SaveResult saved = WriteWholeFileFrom(state->path, [&](const ContentSink& sink) {
        refused = signing::SignBatch(
            *state->batch, sink,
            signing::SignSettings{.threads = ProcessorsAvailable(), .progress = {}});
        return !refused;
      });
      // Comes before the outcomes are examined, so success, refusal and a failed save all drop the
      // keys.
      state->Wipe();
      // Tested before the save's own cause, so a save abandoned by a refusal is reported as a
      // signing failure.
      if (refused) return Fail("签名失败: " + refused->reason);
      if (!saved.cause.empty()) return Fail("保存文件失败: " + saved.cause);
      SecureString out;
      JsonObjectWriter object(out);
      WriteSavedPath(object, state->path);
      object.Number("lines", lines).Json("families", families);
      WriteSaveWarnings(object, SaveWarnings(saved));
      object.Close();
      return Succeed(std::move(out));
    });
  };
  return parts;
}

}  // namespace kestrune::shell
