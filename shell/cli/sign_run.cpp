#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "batch/batch.h"
#include "cli/passphrase.h"
#include "cli/progress_line.h"
#include "cli/run.h"
#include "cli/run_steps.h"
#include "commands/file_io.h"
#include "commands/recovered_key_file.h"
#include "common/control_chars.h"
#include "common/processors.h"
#include "keys/recovered_keys.h"

namespace kestrune::cli {
namespace {

// Batches of at least this many lines show their count while they are
// signed; smaller ones are done before a count could be read.
constexpr std::size_t kProgressFrom = 1000;

// The recovered-key file text of --keys: plain, or opened with its
// passphrase when it is an age file. Returns the text, or the error line.
std::variant<SecureString, std::string> KeyFileText(const Options& options) {
  auto file = shell::ReadWholeFile(*options.keys);
  if (const auto* cause = std::get_if<std::string>(&file)) return "读取私钥文件失败: " + *cause;
  SecureString& text = std::get<SecureString>(file);
  if (!shell::IsAgeFileText(text)) {
    if (options.passphrase_file) return std::string("--passphrase-file 只用于 age 加密的私钥文件");
    return std::move(text);
  }
  auto passphrase = ReadPassphrase(options.passphrase_file, PassphraseUse::kDecrypt);
  if (auto* error = std::get_if<std::string>(&passphrase)) return std::move(*error);
  return shell::DecryptKeyFile(text, std::get<SecureString>(passphrase));
}

// Asks "确认签名？" on the terminal. Returns true for y (or yes), in any
// letter case; false for anything else, or no terminal.
bool Confirmed() {
  if (::isatty(STDIN_FILENO) != 1) {
    std::fputs("标准输入不是终端，无法确认签名；请在终端中运行，或加 --yes\n", stderr);
    return false;
  }
  std::fputs("确认签名？(y/N) ", stderr);
  std::fflush(stderr);
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES";
}

}  // namespace

int RunSignAction(const Options& options) {
  if (const std::string refusal = OnlineRefusal(options); !refusal.empty()) return Failed(refusal);
  // Checked first, so that no mnemonic or passphrase is asked for in vain.
  if (const std::string refusal = OutRefusal(options.out, options.force); !refusal.empty()) {
    return Failed(refusal);
  }
  auto batch_file = shell::ReadWholeFileUtf8(options.in);
  if (const auto* cause = std::get_if<std::string>(&batch_file)) {
    return Failed("读取文件失败: " + *cause);
  }

  SecureString key_text;
  if (options.keys) {
    auto read = KeyFileText(options);
    if (const auto* error = std::get_if<std::string>(&read)) return Failed(*error);
    key_text = std::move(std::get<SecureString>(read));
  } else {
    auto run = RecoverFromShares(options, nullptr);
    if (const int* status = std::get_if<int>(&run)) return *status;
    key_text = std::move(std::get<shell::RecoverResult>(run).data);
  }
  auto keys = signing::ReadRecoveredKeys(key_text);
  SecureString().swap(key_text);  // the keys live on in `keys` alone
  if (const auto* refused = std::get_if<signing::Refused>(&keys)) {
    return Failed("读取私钥失败: " + refused->reason);
  }

  signing::BatchOptions batch_options;
  batch_options.pinnedRecipients = options.to;
  const auto prepared = signing::PrepareBatch(
      std::get<SecureString>(batch_file), std::get<signing::RecoveredKeys>(keys), batch_options);
  if (const auto* refused = std::get_if<signing::Refused>(&prepared)) {
    return Failed("拒绝签名: " + refused->reason + "\n未保存任何文件");
  }
  const signing::PreparedBatch& batch = std::get<signing::PreparedBatch>(prepared);
  // Piece by piece, each line's review made as it is printed: a batch of
  // 100,000 lines has some 40 MB of review. The pieces end at line ends, so
  // no character is split between two.
  signing::WriteBatchReview(
      batch, [](std::string_view piece) { std::fputs(VisibleControls(piece).c_str(), stdout); });
  std::fflush(stdout);
  if (!options.yes && !Confirmed()) {
    std::fputs("已取消，未保存任何文件\n", stderr);
    return kExitFailed;
  }

  const std::size_t lines = batch.size();
  // Signed straight into the file being saved: the output (some 50 MB for
  // 100,000 lines) is never held whole. A refusal abandons the save.
  std::optional<signing::Refused> refused;
  const shell::ContentProducer sign = [&](const shell::ContentSink& sink) {
    ProgressLine line;
    signing::SignSettings settings;
    settings.threads = ProcessorsAvailable();
    settings.progress = [&line, lines](std::size_t done, std::size_t total) {
      if (lines >= kProgressFrom) line.Show(done, total);
    };
    refused = signing::SignBatch(batch, sink, settings);
    return !refused;
  };
  // Mode 0600, never half-written; without --force a file that appeared
  // since the check above is still not replaced.
  const shell::SaveResult saved = options.force ? shell::WriteWholeFileFrom(options.out, sign)
                                                : shell::WriteNewFileFrom(options.out, sign);
  if (refused) return Failed("签名失败: " + refused->reason + "\n未保存任何文件");
  if (!saved.cause.empty()) return Failed("保存文件失败: " + saved.cause);
  std::printf("签名成功，共 %zu 笔交易\n已保存到: %s\n", lines,
              VisibleControls(options.out).c_str());
  std::fflush(stdout);
  for (const std::string& warning : shell::SaveWarnings(saved)) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  return kExitOk;
}

}  // namespace kestrune::cli
