// verify_backup, and the save that answers the saved file's details, through
// the dispatcher as the page calls them, with the core and dialogs doubled.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "command_fixture.h"
#include "commands/commands.h"
#include "common/key_file.h"
#include "fake_core.h"

namespace kestrune::shell {
namespace {

using json = nlohmann::ordered_json;
using testing::FakeCore;

class SaveTo final : public FileDialogs {
 public:
  std::optional<std::string> path;
  std::optional<std::string> ChooseFileToOpen() override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave() override { return path; }
};

const std::string kRecovered =
    "Wallet,Chain,Address,Sk\n\"a,b\",evm,0x1,k1\nc,solana,s,k2\n" + std::string(kSkCsvTip) + "\n";
const json kArgs = {{"shard1", "w1"}, {"shard2", "w2"}, {"shard3", "w3"}, {"keyFile", "csv"}};

// The envelope the core gives for a recovered-key file text.
std::string Envelope(const std::string& data) {
  return json{{"data", data}, {"log_msg", ""}, {"msg", ""}, {"ok", true}}.dump();
}

using VerifyCommandsTest = testing::CommandFixture<SaveTo>;

TEST_F(VerifyCommandsTest, VerifyAnswersTheCountsAndNoKey) {
  FakeCore::recover_answer = Envelope(kRecovered);
  const Answer a = Call("verify_backup", kArgs);
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text,
            R"({"ok":true,"msg":"","log_msg":"","summary":{"records":2,"wallets":2,"evm":1,)"
            R"("tron":0,"bitcoin":0,"bitcoinTestnet":0,"solana":1}})");
  EXPECT_EQ(FakeCore::recover_calls.at(0), (std::vector<std::string>{"w1", "w2", "w3", "csv"}));
}

TEST_F(VerifyCommandsTest, VerifyFollowsTheRecoverRules) {
  FakeCore::recover_answer = R"({"data":"","log_msg":"address not match","msg":"失败","ok":false})";
  const Answer failed = Call("verify_backup", kArgs);
  ASSERT_TRUE(failed.ok);
  EXPECT_EQ(failed.text,
            R"({"ok":false,"msg":"失败","log_msg":"address not match","summary":null})");

  json blank = kArgs;
  blank["shard2"] = " \n";
  blank["keyFile"] = "";
  json no_key_file = kArgs;
  no_key_file.erase("keyFile");
  const std::pair<json, std::string> refused[] = {
      {blank, "所有分片都不能为空"},
      {json{{"shard1", "w1"}, {"shard2", "w2"}, {"shard3", "w3"}, {"keyFile", " "}},
       "私钥文件内容不能为空"},
      {no_key_file, "command `verify_backup`: argument `keyFile` is missing"},
  };
  FakeCore::recover_calls.clear();
  for (const auto& [args, error] : refused) {
    const Answer a = Call("verify_backup", args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(std::string(a.text), error);
  }
  EXPECT_TRUE(FakeCore::recover_calls.empty());

  FakeCore::recover_answer = Envelope("not a recovered-key file");
  const Answer odd = Call("verify_backup", kArgs);
  EXPECT_FALSE(odd.ok);
  EXPECT_TRUE(std::string(odd.text).starts_with("统计恢复结果失败: ")) << odd.text;
}

TEST_F(VerifyCommandsTest, SaveAnswersNullUnlessAskedForDetails) {
  const auto path = dir_ / "恢复 结果.csv";
  dialogs_.path = path.string();
  struct Case {
    json extra;
    std::string content;
    std::string answer;
  };
  const std::string details =
      R"({"path":)" + json(path.string()).dump() + R"(,"fileName":"恢复 结果.csv","summary":)";
  const Case cases[] = {
      {json::object(), kRecovered, "null"},
      {json{{"summary", false}}, kRecovered, "null"},
      {json{{"summary", "yes"}}, kRecovered, "null"},
      {json{{"summary", true}}, kRecovered,
       details + R"({"records":2,"wallets":2,"evm":1,"tron":0,"bitcoin":0,)"
                 R"("bitcoinTestnet":0,"solana":1}})"},
      {json{{"summary", true}}, "other text", details + "null}"},
  };
  for (const Case& c : cases) {
    json args = c.extra;
    args["content"] = c.content;
    const Answer a = Call("export_private_key", args);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(std::string(a.text), c.answer);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), c.content);
  }
}

}  // namespace
}  // namespace kestrune::shell
