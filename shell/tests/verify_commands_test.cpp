// verify_backup, and the save that answers the saved file's details, through
// the dispatcher as the page calls them, with the core and dialogs doubled.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/commands.h"
#include "common/key_file.h"
#include "fake_core.h"

namespace kestrune::shell {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::FakeCore;

// Saves to the path a test sets, or cancels while it is unset. Dialogs for opening are always
// cancelled, as the commands tested here only save.
class SaveTo final : public FileDialogs {
 public:
  std::optional<std::string> path;
  std::optional<std::string> ChooseFileToOpen(const OpenDialog&) override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const SaveDialog&) override { return path; }
};

// The first wallet's name holds a comma inside quotes. Splitting at every comma would shift the
// columns and take b" for the chain, so the count of one evm record shows that quotes are
// honoured.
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
  // Compared as text and not as parsed JSON, which fixes the order of the members and the zero
  // counts as well.
  EXPECT_EQ(a.text,
            R"({"ok":true,"msg":"","log_msg":"","summary":{"records":2,"wallets":2,"evm":1,)"
            R"("tron":0,"bitcoin":0,"bitcoinTestnet":0,"solana":1}})");
  // The core must get the shards in order and the wallet file's text last.
  EXPECT_EQ(FakeCore::recover_calls.at(0), (std::vector<std::string>{"w1", "w2", "w3", "csv"}));
}

TEST_F(VerifyCommandsTest, VerifyFollowsTheRecoverRules) {
  FakeCore::recover_answer = R"({"data":"","log_msg":"address not match","msg":"失败","ok":false})";
  const Answer failed = Call("verify_backup", kArgs);
  // A recovery that fails is still an answered command: the failure is told by the ok inside the
  // answer, with a null summary.
  ASSERT_TRUE(failed.ok);
  EXPECT_EQ(failed.text,
            R"({"ok":false,"msg":"失败","log_msg":"address not match","summary":null})");

  // Both a shard and the key file are blank here, and the error speaks of the shards, so they are
  // checked first. White space alone counts as blank.
  json blank = kArgs;
  blank["shard2"] = " \n";
  blank["keyFile"] = "";
  json no_key_file = kArgs;
  // A missing argument is a different error from a blank one and names the argument.
  no_key_file.erase("keyFile");
  const std::pair<json, std::string> refused[] = {
      {blank, "所有分片都不能为空"},
      {json{{"shard1", "w1"}, {"shard2", "w2"}, {"shard3", "w3"}, {"keyFile", " "}},
       "私钥文件内容不能为空"},
      {no_key_file, "command `verify_backup`: argument `keyFile` is missing"},
  };
  // Drops the call made by the failed recovery above, so that the check after the loop shows that
  // none of the refused arguments reached the core.
  FakeCore::recover_calls.clear();
  for (const auto& [args, error] : refused) {
    const Answer a = Call("verify_backup", args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(std::string(a.text), error);
  }
  EXPECT_TRUE(FakeCore::recover_calls.empty());

  // The core says ok, but the text cannot be counted. verify_backup has nothing else to answer, so
  // the command itself fails.
  FakeCore::recover_answer = Envelope("not a recovered-key file");
  const Answer odd = Call("verify_backup", kArgs);
  EXPECT_FALSE(odd.ok);
  EXPECT_TRUE(std::string(odd.text).starts_with("统计恢复结果失败: ")) << odd.text;
}

// A recovered-key file with no key row is a failed run of either command,
// whatever the core's ok; one row or more, and text that is no recovered-key
// file at all, pass as before.
TEST_F(VerifyCommandsTest, NoRecoveredRecordIsAFailure) {
  const std::string tip = std::string(kSkCsvTip) + "\n";
  // A well-framed file, header and tip, with no record between them.
  const std::string empty = "Wallet,Chain,Address,Sk\n" + tip;
  const std::string one = "Wallet,Chain,Address,Sk\nw,tron,T1,k1\n" + tip;
  const std::string failed =
      R"("msg":"钱包数据文件中没有可恢复的记录","log_msg":"skipped 3 records")";
  struct Case {
    const char* command;
    std::string data;
    std::string answer;
    const char* log = "skipped 3 records";  // the core's log_msg
  };
  // The core's ok is true in each case. With no record, both commands turn it to false and
  // recover_private_key also empties the data. The core's log is kept; only when it is empty, as
  // in the last case, does the command put in a line of its own. The text "x" passes through
  // recover_private_key unchanged, since it is not a key file whose records could be counted.
  const Case cases[] = {
      {"verify_backup", empty, R"({"ok":false,)" + failed + R"(,"summary":null})"},
      {"recover_private_key", empty, R"({"ok":false,"data":"",)" + failed + "}"},
      {"verify_backup", one,
       R"({"ok":true,"msg":"","log_msg":"skipped 3 records","summary":{"records":1,)"
       R"("wallets":1,"evm":0,"tron":1,"bitcoin":0,"bitcoinTestnet":0,"solana":0}})"},
      {"recover_private_key", one,
       R"({"ok":true,"data":)" + json(one).dump() + R"(,"msg":"","log_msg":"skipped 3 records"})"},
      {"recover_private_key", "x",
       R"({"ok":true,"data":"x","msg":"","log_msg":"skipped 3 records"})"},
      {"verify_backup", empty,
       R"({"ok":false,"msg":"钱包数据文件中没有可恢复的记录",)"
       R"("log_msg":"no record of the wallet data file was read","summary":null})",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " of " + json(c.data).dump());
    FakeCore::recover_answer =
        json{{"data", c.data}, {"log_msg", c.log}, {"msg", ""}, {"ok", true}}.dump();
    const Answer a = Call(c.command, kArgs);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(std::string(a.text), c.answer);
  }
}

TEST_F(VerifyCommandsTest, SaveAnswersNullUnlessAskedForDetails) {
  // The space and the Chinese letters check that the name comes back as UTF-8, neither escaped nor
  // cut.
  const auto path = dir_ / "恢复 结果.csv";
  dialogs_.path = path.string();
  struct Case {
    json extra;
    std::string content;
    std::string answer;
  };
  const std::string details =
      R"({"path":)" + json(path.string()).dump() + R"(,"fileName":"恢复 结果.csv","summary":)";
  // Only the boolean true asks for details; the string "yes" does not. Text that is no key file is
  // still saved, and its summary is null.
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
    // The cases write to the same path, one over the other. The last content is shorter than the
    // one before, so bytes left from the old file would show here.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), c.content);
  }
}

// Run by ctest's shell_export_on_vfat inside a mounted vfat image, whose
// folder it names; skipped elsewhere.
TEST_F(VerifyCommandsTest, SaveOnAMediumWithoutModesAnswersTheWarningLine) {
  const char* folder = std::getenv("KESTRUNE_TEST_VFAT_FOLDER");
  if (folder == nullptr) GTEST_SKIP() << "runs inside a vfat mount (ctest: shell_export_on_vfat)";
  const std::string unprotected =
      "此存储介质无法保护文件权限，其他用户可能读取该文件；请移至受保护的存储位置，或用后删除。";
  // The file is removed at the end of each pass, so the first starts without one and the second
  // makes its own to replace.
  for (const bool existed : {false, true}) {
    SCOPED_TRACE(existed ? "replacing a file" : "a new file");
    const fs::path path = fs::path(folder) / "recovered_data.csv";
    if (existed) std::ofstream(path) << "old";
    dialogs_.path = path.string();
    const Answer a = Call("export_private_key", json{{"content", kRecovered}, {"summary", true}});
    ASSERT_TRUE(a.ok) << a.text;
    const json answer = json::parse(std::string(a.text));
    EXPECT_EQ(answer["fileName"], "recovered_data.csv");
    EXPECT_EQ(answer["summary"]["records"], 2);
    // The save succeeds and the warning comes along with the details, as the only entry.
    EXPECT_EQ(answer["warnings"], json::array({unprotected}));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream saved;
    saved << in.rdbuf();
    EXPECT_EQ(saved.str(), kRecovered);
    // The listing must show the saved file alone, so a temporary file left by the save would fail
    // the test. The folder must therefore be empty when the test starts.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"recovered_data.csv"});
    fs::remove(path);
  }
}

}  // namespace
}  // namespace kestrune::shell
