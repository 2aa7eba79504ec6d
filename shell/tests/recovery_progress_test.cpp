// The window's progress and stop calls, answered at once while a recovery of
// the real core runs on another thread, as the command queue runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "commands/commands.h"
#include "common/testing/testdata.h"

namespace kestrune::shell {
namespace {

class NoDialogs final : public FileDialogs {
 public:
  std::optional<std::string> ChooseFileToOpen(const OpenDialog&) override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const SaveDialog&) override {
    ++save_shown;
    return std::nullopt;
  }
  std::atomic<int> save_shown{0};
};

std::string Message(const std::string& name,
                    const nlohmann::json& args = nlohmann::json::object()) {
  return nlohmann::json{{"cmd", name}, {"args", args}}.dump();
}

// The first public fixture's records repeated `times` times: the same keys
// again, enough records for many chunks.
std::string RepeatedWallet(int times) {
  const std::string text = testing::ReadTestFile("fixtures/public-1/wallet.csv");
  const std::size_t header_end = text.find('\n') + 1;
  std::string body = text.substr(header_end);
  if (body.back() != '\n') body += '\n';
  std::string out = text.substr(0, header_end);
  for (int i = 0; i < times; ++i) out += body;
  return out;
}

nlohmann::json Progress(const CommandEnv& env) {
  const auto answer = AnswerAtOnce(Message("recovery_progress"), env);
  EXPECT_TRUE(answer.has_value() && answer->ok);
  return answer ? nlohmann::json::parse(std::string(answer->text)) : nlohmann::json();
}

TEST(RecoveryProgress, OnlyTheProgressAndStopCallsAreAnsweredAtOnce) {
  const CoreBridge core(LinkedCoreApi());
  NoDialogs dialogs;
  RecoveryRunState run;
  const CommandEnv env{core, dialogs, &run};
  for (const std::string& other :
       {Message("version"), Message("recover_private_key"), std::string("not json"),
        std::string(R"({"cmd":"version","args":{"x":"recovery_progress"}})")}) {
    EXPECT_FALSE(AnswerAtOnce(other, env).has_value()) << other;
  }
  EXPECT_EQ(Progress(env), nlohmann::json::parse(R"({"running":false,"done":0,"total":0})"));
  const auto cancel = AnswerAtOnce(Message("cancel_recovery"), env);
  ASSERT_TRUE(cancel.has_value());
  EXPECT_TRUE(cancel->ok);
  EXPECT_EQ(cancel->text, "null");
  // Without a run state the progress call still answers.
  const CommandEnv bare{core, dialogs};
  EXPECT_EQ(Progress(bare)["running"], false);
}

// Both commands that recover for a save: a stop ends the run between chunks,
// and no save dialog follows.
TEST(RecoveryProgress, CountsWhileTheRecoveryRunsAndStopsItBetweenChunks) {
  const CoreBridge core(LinkedCoreApi());
  const auto shares = testing::ReadTestShares("fixtures/public-1/shares.txt");
  nlohmann::json args = {{"shard1", std::string(shares[0])},
                         {"shard2", std::string(shares[1])},
                         {"shard3", std::string(shares[2])},
                         {"keyFile", RepeatedWallet(1000)}};
  for (const char* command : {"recover_private_key", "save_encrypted_private_key"}) {
    SCOPED_TRACE(command);
    NoDialogs dialogs;
    RecoveryRunState run;
    const CommandEnv env{
        .core = core, .dialogs = dialogs, .run = &run, .machine_online = [] { return false; }};
    if (std::string(command) == "save_encrypted_private_key") {
      args["passphrase"] = "correct horse battery";
    }
    const std::string message = Message(command, args);

    // A stop asked before the run is no stop of the run.
    ASSERT_TRUE(AnswerAtOnce(Message("cancel_recovery"), env).has_value());
    // The command queue's worker, as the window runs it.
    auto answer =
        std::async(std::launch::async, [&] { return HandleCommandMessage(message, env); });
    nlohmann::json seen;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      seen = Progress(env);
    } while (seen["done"] == 0 && std::chrono::steady_clock::now() < limit);
    EXPECT_EQ(seen["running"], true);
    EXPECT_EQ(seen["total"], 40000);
    EXPECT_GT(seen["done"].get<int>(), 0);
    EXPECT_LT(seen["done"].get<int>(), 40000);

    ASSERT_TRUE(AnswerAtOnce(Message("cancel_recovery"), env).has_value());
    const Answer stopped = answer.get();
    EXPECT_FALSE(stopped.ok);
    EXPECT_EQ(stopped.text, kRunCancelled);
    EXPECT_EQ(Progress(env)["running"], false);
    EXPECT_EQ(dialogs.save_shown, 0);
  }
}

}  // namespace
}  // namespace kestrune::shell
