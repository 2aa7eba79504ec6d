// The verify path under the secret-watching allocator shim: each fixture's
// mnemonics and wallet data file through the calls that the terminal tool's
// verify and the window's verify_backup share (the blank rules, the core
// bridge, then the counting that wipes the recovered-key file). Prints case
// names and figures only, never a secret.
//
//   kestrune_verify_hygiene CASE_DIR...
//     Reads every case, hands the known secrets to the shim when it is
//     preloaded, verifies each case, then wipes the driver's own copies.
//     Exit status 1 when a case with a recovered-key file is not counted.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "bridge/core_bridge.h"
#include "cases.h"
#include "lib/recover_call.h"
#include "secrets.h"

namespace {

using namespace kestrune;

int Run(const std::vector<std::string>& dirs) {
  std::vector<hygiene::Case> cases;
  std::vector<hygiene::Secret> secrets;
  for (const std::string& dir : dirs) {
    cases.push_back(hygiene::ReadCase(dir));
    for (hygiene::Secret& s : hygiene::FixtureSecrets(dir, cases.back())) {
      secrets.push_back(std::move(s));
    }
  }
  int watched = 0;
  const bool shim = hygiene::WatchAndWipe(secrets, &watched);

  const shell::CoreBridge core(shell::LinkedCoreApi());
  int wrong = 0;
  for (hygiene::Case& c : cases) {
    const bool expect_ok = c.expected.find("\"ok\":true") != std::string::npos;
    auto run = shell::RecoverChecked(core, c.shares[0], c.shares[1], c.shares[2], c.wallet);
    std::string verdict = "refused by the shell";
    if (auto* result = std::get_if<shell::RecoverResult>(&run)) {
      if (!result->ok) {
        verdict = "recovery failed";
      } else {
        const auto counted = shell::CountRecoveredKeys(*result);
        const auto* summary = std::get_if<shell::KeyFileSummary>(&counted);
        verdict =
            summary ? "verified, " + std::to_string(summary->records) + " records" : "not counted";
      }
    }
    const bool as_expected = verdict.starts_with("verified") == expect_ok;
    if (!as_expected) ++wrong;
    std::printf("case %s: %s%s\n", c.name.c_str(), verdict.c_str(),
                as_expected ? "" : " (not as expected)");
    hygiene::WipeCase(c);
  }
  std::printf("cases verified: %zu, as expected: %zu%s\n", cases.size(),
              cases.size() - static_cast<std::size_t>(wrong),
              shim ? (", secrets watched: " + std::to_string(watched)).c_str() : "");
  return wrong == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int status;
  try {
    status = argc > 1 ? Run({argv + 1, argv + argc}) : 2;
    if (argc <= 1) std::fprintf(stderr, "usage: kestrune_verify_hygiene CASE_DIR...\n");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrune_verify_hygiene: %s\n", e.what());
    status = 2;
  }
  std::fflush(stdout);  // before the shim's report, which is written at exit
  return status;
}
