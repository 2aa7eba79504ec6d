// kestrune-recovery-cli: the recovery and the backup check, in a terminal.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bridge/core_bridge.h"
#include "cli/options.h"
#include "cli/run.h"

int main(int argc, char** argv) {
  using namespace kestrune::cli;
  // Whatever file this process creates is the owner's alone.
  ::umask(077);
  const auto parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    std::fprintf(stderr, "kestrune-recovery-cli: %s\n\n%s", usage->what.c_str(), UsageText());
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
  }
  return kExitUsage;
}
