/*
 * Carries out verify, recover and decrypt from parsed options to exit status. Both functions make
 * the cheap refusals first, then gather the secrets, then do the cryptographic work, and print
 * success only after any output file is written. A step that fails ends the run at once. Results
 * go to standard output, save warnings to standard error.
 */
#include "cli/run.h"

#include <cstdio>
#include <string>

#include "cli/passphrase.h"
#include "cli/run_steps.h"
#include "cli/summary_text.h"
#include "commands/file_io.h"
#include "commands/recover_call.h"
#include "common/age_file.h"
#include "common/control_chars.h"

namespace kestrune::cli {

int RunRecoveryAction(const Options& options) {
  if (const std::string refusal = OnlineRefusal(options); !refusal.empty()) return Failed(refusal);
  const bool recover = options.action == Action::kRecover;
  // Checked first, so that no mnemonic is asked for in vain.
  if (recover) {
    if (const std::string refusal = OutRefusal(options.out, options.force); !refusal.empty()) {
      return Failed(refusal);
    }
  }
  // Filled by the callback and read again when the file is encrypted, so it must outlive the
  // RecoverFromShares call. The callback answers with an empty string to go on, or with the error
  // line.
  SecureString passphrase;
  auto run = RecoverFromShares(options, &passphrase, [&]() -> std::string {
    if (!options.encrypt) return "";
    auto read = ReadPassphrase(options.passphrase_file, PassphraseUse::kEncrypt);
    if (auto* error = std::get_if<std::string>(&read)) return std::move(*error);
    passphrase = std::move(std::get<SecureString>(read));
    return "";
  });
  // An int here is already the exit status, so it is returned without going through Failed.
  if (const int* status = std::get_if<int>(&run)) return *status;
  shell::RecoverResult& result = std::get<shell::RecoverResult>(run);

  shell::SaveResult saved;
  if (recover) {
    // Declared outside the inner block because the view taken below may point into it until the
    // write is done.
    std::string sealed;
    if (options.encrypt) {
      auto encrypted = age::Encrypt(result.data, passphrase);
      if (const auto* failure = std::get_if<age::Failure>(&encrypted)) {
        return Failed("加密失败: " + failure->message);
      }
      sealed = std::move(std::get<std::string>(encrypted));
    }
    const std::string_view bytes = options.encrypt ? std::string_view(sealed) : result.data;
    // Mode 0600, never half-written; without --force a file that appeared
    // since the check above is still not replaced.
    saved = options.force ? shell::WriteWholeFile(options.out, bytes)
                          : shell::WriteNewFile(options.out, bytes);
    if (!saved.cause.empty()) return Failed("保存文件失败: " + saved.cause);
  }
  // The write has to come first: counting wipes the recovered-key text, which an unencrypted save
  // reads through bytes.
  const auto counted = shell::CountRecoveredKeys(result);
  if (const auto* cause = std::get_if<std::string>(&counted)) {
    return Failed("统计恢复结果失败: " + *cause);
  }
  const std::string counts = SummaryText(std::get<shell::KeyFileSummary>(counted));
  if (recover) {
    std::printf("恢复成功\n已保存到: %s\n%s%s", VisibleControls(options.out).c_str(),
                options.encrypt ? "文件已用 age 格式加密\n" : "", counts.c_str());
    // Flushed so that warnings on standard error do not overtake this text when standard output is
    // buffered.
    std::fflush(stdout);
    for (const std::string& warning : shell::SaveWarnings(saved)) {
      std::fprintf(stderr, "%s\n", warning.c_str());
    }
  } else {
    std::printf("备份验证通过\n%s未保存任何私钥\n", counts.c_str());
  }
  return kExitOk;
}

int RunDecryptAction(const Options& options) {
  if (const std::string refusal = OnlineRefusal(options); !refusal.empty()) return Failed(refusal);
  if (const std::string refusal = OutRefusal(options.out, options.force); !refusal.empty()) {
    return Failed(refusal);
  }
  // Read as raw bytes, since an age file may be binary, and before the passphrase, so that an
  // unreadable file fails without a prompt.
  auto file = shell::ReadWholeFile(options.in);
  if (const auto* cause = std::get_if<std::string>(&file)) return Failed("读取文件失败: " + *cause);
  auto passphrase = ReadPassphrase(options.passphrase_file, PassphraseUse::kDecrypt);
  if (const auto* error = std::get_if<std::string>(&passphrase)) return Failed(*error);

  auto opened = age::Decrypt(std::get<SecureString>(file), std::get<SecureString>(passphrase));
  if (const auto* failure = std::get_if<age::Failure>(&opened)) {
    return Failed("解密失败: " + failure->message);
  }
  // A reference, so the plaintext is not copied out of the wiping string that holds it.
  const SecureString& plaintext = std::get<SecureString>(opened);
  const shell::SaveResult saved = options.force ? shell::WriteWholeFile(options.out, plaintext)
                                                : shell::WriteNewFile(options.out, plaintext);
  if (!saved.cause.empty()) return Failed("保存文件失败: " + saved.cause);
  std::printf("解密成功\n已保存到: %s\n", VisibleControls(options.out).c_str());
  std::fflush(stdout);
  for (const std::string& warning : shell::SaveWarnings(saved)) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  return kExitOk;
}

}  // namespace kestrune::cli
