// save_encrypted_private_key through the dispatcher as the page calls it:
// the file is an age file that opens with the passphrase to the recovered
// keys, the answer carries no key, and what must stop it stops it before the
// dialog or before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "command_fixture.h"
#include "commands/commands.h"
#include "common/age_file.h"
#include "common/key_file.h"
#include "fake_core.h"

namespace kestrune::shell {
namespace {

using json = nlohmann::ordered_json;
using testing::FakeCore;

// Drives the encrypted save command end to end against a scripted core and a scripted file dialog.
// Each test first sets the core's envelope and the path the dialog will return, then makes the
// call, and last checks the answer, the dialog counters and the folder on disk. One test follows a
// successful save through to decrypting the file; the other runs a table of refusals.
class SaveDialogs final : public FileDialogs {
 public:
  // Returned by the save dialog as it stands; nullopt plays a user who dismisses it.
  std::optional<std::string> path;
  // The dialogs shown proposing the encrypted file's name, and any other.
  int plain_shown = 0, encrypted_shown = 0;
  std::optional<std::string> ChooseFileToOpen(const OpenDialog&) override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const SaveDialog& dialog) override {
    ++(dialog.proposed_name == "recovered_data.csv.age" ? encrypted_shown : plain_shown);
    return path;
  }
};

const std::string kRecovered =
    "Wallet,Chain,Address,Sk\nw1,evm,0x1,secretkey1\nw2,solana,s,secretkey2\n" +
    std::string(kSkCsvTip) + "\n";
// 12 characters, the fewest accepted, in 36 bytes.
const std::string kPassphrase = "口令一二三四五六七八九十";
const json kArgs = {{"shard1", "w1"},
                    {"shard2", "w2"},
                    {"shard3", "w3"},
                    {"keyFile", "csv"},
                    {"passphrase", kPassphrase}};

std::string Envelope(const std::string& data) {
  // dump() escapes the line breaks inside data, so a CSV of several lines stays one valid JSON
  // string.
  return json{{"data", data}, {"log_msg", ""}, {"msg", ""}, {"ok", true}}.dump();
}

std::string Slurp(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string, so a missing file fails the content
  // checks.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using EncryptedSaveTest = testing::CommandFixture<SaveDialogs>;

TEST_F(EncryptedSaveTest, SavesAnAgeFileAndAnswersNoKey) {
  FakeCore::recover_answer = Envelope(kRecovered);
  const std::string path = (dir_ / "recovered_data.csv.age").string();
  dialogs_.path = path;
  const Answer a = Call("save_encrypted_private_key", kArgs);
  ASSERT_TRUE(a.ok) << a.text;
  // Compared as text, so member order and zero counts matter too. The path is pasted in unescaped:
  // the folder's name must need no JSON escaping.
  EXPECT_EQ(std::string(a.text),
            R"({"path":")" + path +
                R"(","fileName":"recovered_data.csv.age","summary":{"records":2,)"
                R"("wallets":2,"evm":1,"tron":0,"bitcoin":0,"bitcoinTestnet":0,"solana":1}})");
  EXPECT_EQ(dialogs_.encrypted_shown, 1);
  EXPECT_EQ(dialogs_.plain_shown, 0);
  // The core receives the three shards and the key file, but not the passphrase.
  EXPECT_EQ(FakeCore::recover_calls.at(0), (std::vector<std::string>{"w1", "w2", "w3", "csv"}));

  const std::string file = Slurp(path);
  EXPECT_TRUE(file.starts_with("age-encryption.org/v1\n-> scrypt "));
  // Both recovered keys start with this text, so one search covers them.
  EXPECT_EQ(file.find("secretkey"), std::string::npos);
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const auto opened = age::Decrypt(file, kPassphrase);
  ASSERT_TRUE(std::holds_alternative<SecureString>(opened));
  EXPECT_EQ(std::string_view(std::get<SecureString>(opened)), kRecovered);
}

// Each case stops the save: nothing is written, and the dialog shows only
// once the recovery succeeded.
TEST_F(EncryptedSaveTest, StopsBeforeTheDialogOrBeforeWriting) {
  struct Case {
    const char* name;
    json args;
    std::string envelope;
    std::optional<std::string> chosen;
    std::string error;
    // 0 where the save stops before asking for a path, 1 where it fails afterwards.
    int dialogs_shown;
  };
  json short_pass = kArgs;
  // Its 33 bytes would pass a minimum of 12 counted in bytes, so this case shows that characters
  // are counted.
  short_pass["passphrase"] = "口令一二三四五六七八九";  // 11 characters, 33 bytes
  json no_pass = kArgs;
  no_pass.erase("passphrase");
  // A writable path, so a save that wrongly went on would leave a file behind.
  const std::string target = (dir_ / "out.age").string();
  const Case cases[] = {
      {"passphrase of 11 characters", short_pass, Envelope(kRecovered), target,
       "加密口令至少需要 12 个字符", 0},
      {"passphrase missing", no_pass, Envelope(kRecovered), target,
       "command `save_encrypted_private_key`: argument `passphrase` is missing", 0},
      {"failed recovery", kArgs,
       R"({"data":"","log_msg":"address not match","msg":"地址不匹配","ok":false})", target,
       "地址不匹配", 0},
      {"no record recovered", kArgs,
       Envelope("Wallet,Chain,Address,Sk\n" + std::string(kSkCsvTip) + "\n"), target,
       "钱包数据文件中没有可恢复的记录", 0},
      {"dialog dismissed", kArgs, Envelope(kRecovered), std::nullopt, "CANCELLED", 1},
      {"folder missing", kArgs, Envelope(kRecovered), (dir_ / "no" / "out.age").string(),
       "保存文件失败: No such file or directory (os error 2)", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCore::recover_answer = c.envelope;
    dialogs_.path = c.chosen;
    // The dialogs object outlives each turn, so the count must restart here.
    dialogs_.encrypted_shown = 0;
    const Answer a = Call("save_encrypted_private_key", c.args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(std::string(a.text), c.error);
    EXPECT_EQ(dialogs_.encrypted_shown, c.dialogs_shown);
    // Hidden entries count as well, so a leftover temporary also fails the case.
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
  }
}

}  // namespace
}  // namespace kestrune::shell
