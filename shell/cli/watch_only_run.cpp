/*
 * Carries out the watch-only export as one chain: refusals, recovery from the shares, conversion
 * to JSON, then the write to options.out. Each step returns early on failure, so nothing is
 * written unless all before it succeeded. The save's warnings leave the exit status at success.
 */
#include <cstdio>
#include <string>

#include "cli/run.h"
#include "cli/run_steps.h"
#include "commands/file_io.h"
#include "commands/watch_only.h"
#include "common/control_chars.h"

namespace kestrune::cli {

int RunWatchOnlyAction(const Options& options) {
  if (const std::string refusal = OnlineRefusal(options); !refusal.empty()) return Failed(refusal);
  // Checked first, so that no mnemonic is asked for in vain.
  if (const std::string refusal = OutRefusal(options.out, options.force); !refusal.empty()) {
    return Failed(refusal);
  }
  auto run = RecoverFromShares(options, nullptr);
  if (const int* status = std::get_if<int>(&run)) return *status;
  const auto built = shell::WatchOnlyJson(std::get<shell::RecoverResult>(run).data);
  if (built.index() == 1) return Failed("导出失败: " + std::get<1>(built));
  // Overwriting still depends on options.force here, as the path may have changed during the
  // recovery.
  const shell::SaveResult saved = options.force
                                      ? shell::WriteWholeFile(options.out, std::get<0>(built))
                                      : shell::WriteNewFile(options.out, std::get<0>(built));
  if (!saved.cause.empty()) return Failed("保存文件失败: " + saved.cause);
  std::printf("导出成功（只含地址和公钥，没有私钥）\n已保存到: %s\n",
              VisibleControls(options.out).c_str());
  // Flushed so that the success lines come before the warnings when both streams share a terminal.
  std::fflush(stdout);
  for (const std::string& warning : shell::SaveWarnings(saved)) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  }
  return kExitOk;
}

}  // namespace kestrune::cli
