// The recovery commands' own offline rule: while the machine is online (the
// kernel's route lookup, doubled here) each refuses before the core runs or a
// dialog opens, in the words the page shows as they are.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "command_fixture.h"
#include "commands/commands.h"
#include "fake_core.h"

namespace kestrune::shell {
namespace {

using json = nlohmann::ordered_json;
using testing::FakeCore;

class CountingDialogs final : public FileDialogs {
 public:
  int asked = 0;
  std::optional<std::string> ChooseFileToOpen(const OpenDialog&) override {
    ++asked;
    return std::nullopt;
  }
  std::optional<std::string> ChooseFileToSave(const SaveDialog&) override {
    ++asked;
    return std::nullopt;
  }
};

using OfflineRuleTest = testing::CommandFixture<CountingDialogs>;

TEST_F(OfflineRuleTest, EveryRunIsRefusedWhileTheMachineIsOnline) {
  env_.machine_online = [] { return true; };
  const json args = {{"shard1", "w1"}, {"shard2", "w2"}, {"shard3", "w3"}, {"keyFile", "csv"}};
  json with_passphrase = args;
  with_passphrase["passphrase"] = "correct horse battery";
  const std::string refused(kOfflineRequired);
  struct Case {
    const char* command;
    json args;
    bool ok;  // answered (a failed run's record) rather than rejected
    std::string text;
  };
  const Case cases[] = {
      {"recover_private_key", args, true,
       json{{"ok", false}, {"data", ""}, {"msg", refused}, {"log_msg", ""}}.dump()},
      {"verify_backup", args, true,
       json{{"ok", false}, {"msg", refused}, {"log_msg", ""}, {"summary", nullptr}}.dump()},
      {"save_encrypted_private_key", with_passphrase, false, refused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const Answer a = Call(c.command, c.args);
    EXPECT_EQ(a.ok, c.ok);
    EXPECT_EQ(std::string(a.text), c.text);
  }
  EXPECT_TRUE(FakeCore::recover_calls.empty());
  EXPECT_EQ(dialogs_.asked, 0);
}

}  // namespace
}  // namespace kestrune::shell
