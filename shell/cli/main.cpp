// kestrune-recovery-cli: the recovery and the backup check, in a terminal.
#include <sys/stat.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "bridge/core_bridge.h"
#include "cli/options.h"
#include "cli/run.h"
#include "common/control_chars.h"
#include "common/process_hardening.h"

namespace {

int Main(int argc, char** argv) {
  using namespace kestrune::cli;
  // Whatever file this process creates is the owner's alone.
  ::umask(077);
  const auto parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    // The line may quote an argument: its control characters are shown.
    std::fprintf(stderr, "kestrune-recovery-cli: %s\n\n%s",
                 kestrune::VisibleControls(usage->what).c_str(), UsageText());
    return kExitUsage;
  }
  const Options& options = std::get<Options>(parsed);
  switch (options.action) {
    case Action::kHelp:
      std::fputs(UsageText(), stdout);
      return kExitOk;
    case Action::kVersion: {
      const kestrune::shell::CoreBridge core(kestrune::shell::LinkedCoreApi());
      std::printf("kestrune-recovery-cli %s (core %s)\n", KESTRUNE_CLI_VERSION,
                  core.Version().c_str());
      return kExitOk;
    }
    case Action::kVerify:
    case Action::kRecover:
      return RunRecoveryAction(options);
    case Action::kDecrypt:
      return RunDecryptAction(options);
    case Action::kSign:
      return RunSignAction(options);
    case Action::kWatchOnly:
      return RunWatchOnlyAction(options);
  }
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  kestrune::HardenProcess();
  // An exception that left main would end the process without unwinding the
  // stack, and the wiping strings that hold the mnemonics would not be wiped.
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("kestrune-recovery-cli: out of memory\n", stderr);
  } catch (...) {
    std::fputs("kestrune-recovery-cli: internal error\n", stderr);
  }
  return kestrune::cli::kExitFailed;
}
