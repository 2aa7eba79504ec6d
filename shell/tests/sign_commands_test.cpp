// The signing page's commands, the watch-only export and the drill's
// practice kit through the dispatcher as the page calls them, the core
// replaced by a double that answers the fixture's recovered-key file
// (signing/tests/data/mixed_batch: one key and one batch line a family).
// Every answer of every case is checked against the fixture's key texts,
// mnemonics and passphrase: none may carry any of them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "command_fixture.h"
#include "commands/dialogs.h"
#include "common/age_file.h"
#include "fake_core.h"

namespace kestrune::shell {
namespace {

using json = nlohmann::ordered_json;
using testing::FakeCore;
namespace fs = std::filesystem;

// Answers the dialogs with scripted paths and keeps what they showed.
class RecordingDialogs final : public FileDialogs {
 public:
  // Left unset, both answer as a cancelled dialog. Tests that expect CANCELLED rely on this
  // default.
  std::optional<std::string> open_answer, save_answer;
  std::vector<OpenDialog> opened;
  std::vector<SaveDialog> saved;
  // The dialog is recorded before the answer is given, so cancelled dialogs count in opened and
  // saved too.
  std::optional<std::string> ChooseFileToOpen(const OpenDialog& dialog) override {
    opened.push_back(dialog);
    return open_answer;
  }
  std::optional<std::string> ChooseFileToSave(const SaveDialog& dialog) override {
    saved.push_back(dialog);
    return save_answer;
  }
};

// A file that cannot be opened gives an empty text here, not a failure.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is closed at the end of the statement, so the bytes are in the file before
// the next line reads it.
void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The slash at the end is needed, since file names are appended with plain string addition.
const std::string kData = KESTRUNE_SIGNING_TESTDATA_DIR "/mixed_batch/";
const std::string kPassphrase = "演练口令一二三四五六七八";
const std::vector<std::string> kMnemonics = {"abandon ability able about above absent",
                                             "absorb abstract absurd abuse access accident",
                                             "account accuse achieve acid acoustic acquire"};

// The key texts of the fixture's recovered-key file: each record's last field.
std::vector<std::string> KeyTexts(const std::string& file) {
  // The fixture file must have no empty line: it would give an empty key text, which find() meets
  // in every answer, and TearDown would fail. A line without a comma counts whole, as npos + 1 is
  // 0.
  std::vector<std::string> keys;
  std::istringstream lines(file);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) keys.push_back(line.substr(line.rfind(',') + 1));
  return keys;
}

// Tests send their commands through Run, which keeps each answer for the search in TearDown. A
// command sent with Call directly would escape that search. The members hold the fixture's texts,
// so a test can change the core's answer and put it back.
class SignCommandsTest : public testing::CommandFixture<RecordingDialogs> {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    keys_ = Slurp(kData + "keys.csv");
    batch_ = Slurp(kData + "unsigned.jsonl");
    recovered_ = json{{"data", keys_}, {"log_msg", ""}, {"msg", ""}, {"ok", true}}.dump();
    // The double's answer is static and outlives a test, so it is set anew for each one.
    FakeCore::recover_answer = recovered_;
    // The lambda reads kit_ when a command asks, so a test may set kit_ after SetUp. Until then
    // the practice folder is an empty string.
    env_.practice_folder = [this] { return kit_.string(); };
  }

  // Every answer, wherever it came from, is free of the fixture's secrets.
  void TearDown() override {
    // The secrets are the key texts, the three mnemonics and the passphrase. The checks are
    // EXPECT, not ASSERT, so that the base class's TearDown is still reached after a find.
    std::vector<std::string> secrets = KeyTexts(keys_);
    secrets.insert(secrets.end(), kMnemonics.begin(), kMnemonics.end());
    secrets.push_back(kPassphrase);
    for (const std::string& answer : answers_) {
      for (const std::string& secret : secrets) {
        EXPECT_EQ(answer.find(secret), std::string::npos) << answer;
      }
    }
    CommandFixture::TearDown();
  }

  // Stores a copy of the text before the test looks at it, so refusals and cancelled runs are
  // searched as well as successes.
  Answer Run(const std::string& name, const json& args) {
    Answer a = Call(name, args);
    answers_.emplace_back(a.text);
    return a;
  }

  // Adds the three shards and a wallet file that holds only a header. The header is enough because
  // the recovered rows come from the double's answer. The argument is taken by value, so the
  // caller's object stays as it was.
  json FromMnemonics(json args) const {
    args["shard1"] = kMnemonics[0];
    args["shard2"] = kMnemonics[1];
    args["shard3"] = kMnemonics[2];
    args["keyFile"] = "Wallet,Chain,Address\n";
    return args;
  }
  // An empty "to" pins no destination; otherwise it lists the only receivers that a line may pay.
  json Signing(const std::string& to = "") const { return {{"batch", batch_}, {"to", to}}; }

  // Writes the fixture's keys as an age file with the test passphrase.
  std::string AgeKeyFile() {
    // The low work factor keeps the sealing quick. If the sealing failed, std::get below would
    // throw and end the test there.
    const auto sealed = age::EncryptWithWorkFactor(keys_, kPassphrase, 2);
    std::string path = (dir_ / "keys.csv.age").string();
    Write(path, std::get<std::string>(sealed));
    return path;
  }

  std::string keys_, batch_;
  std::string recovered_;  // the core's answer: the fixture's keys
  fs::path kit_;
  std::vector<std::string> answers_;
};

TEST_F(SignCommandsTest, ReviewsFromMnemonicsAndFromPlainAndAgeKeyFiles) {
  const std::string plain = (dir_ / "keys.csv").string();
  Write(plain, keys_);
  const std::string sealed = AgeKeyFile();
  // The three sources of keys must lead to the same review. The plain file is sent with an empty
  // passphrase, the age file with the one it was sealed with.
  const struct {
    const char* source;
    json args;
  } kCases[] = {
      {"mnemonics", FromMnemonics(Signing())},
      {"plain file",
       [&] {
         json a = Signing();
         a["keysPath"] = plain;
         a["passphrase"] = "";
         return a;
       }()},
      {"age file",
       [&] {
         json a = Signing();
         a["keysPath"] = sealed;
         a["passphrase"] = kPassphrase;
         return a;
       }()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source);
    // The double gathers calls across cases; without this the file cases would count the
    // mnemonics' call.
    FakeCore::recover_calls.clear();
    const Answer a = Run("review_sign_batch", c.args);
    ASSERT_TRUE(a.ok) << a.text;
    const json review = json::parse(std::string(a.text));
    std::vector<std::string> families;
    for (const auto& line : review["lines"]) families.push_back(line["family"]);
    // The families come in the order of the batch lines, one line each.
    EXPECT_EQ(families, (std::vector<std::string>{"evm", "bitcoin", "tron", "solana"}));
    EXPECT_FALSE(review["totals"].empty());
    EXPECT_TRUE(review["warnings"].is_array());
    // Only the mnemonics go through the recovery.
    EXPECT_EQ(FakeCore::recover_calls.size(), std::string(c.source) == "mnemonics" ? 1u : 0u);
  }
  EXPECT_EQ(FakeCore::recover_calls.size(), 0u);
  // The key file's path arrives as an argument, so a review has no reason to open a dialog.
  EXPECT_TRUE(dialogs_.opened.empty() && dialogs_.saved.empty());
}

TEST_F(SignCommandsTest, RefusalsPassThroughAndNothingIsSaved) {
  const std::string sealed = AgeKeyFile();
  const std::string damaged = (dir_ / "damaged.csv").string();
  // The header is right and only the key is not, so the refusal comes from reading the key and not
  // from the file's framing.
  Write(damaged, "Wallet,Chain,Address,Sk\nw,evm,0x1,not-a-key\n");
  auto with_file = [](json args, const std::string& path, const std::string& passphrase) {
    args["keysPath"] = path;
    args["passphrase"] = passphrase;
    return args;
  };
  json unknown_chain = FromMnemonics(Signing());
  unknown_chain["batch"] = batch_ + R"({"chain":"cosmos","tx":{}})" + "\n";
  const struct {
    const char* what;
    json args;
    std::optional<std::string> core_answer;
    std::string starts;  // the error text's start
    std::string holds;   // and a part of it
  } kCases[] = {
      {"line refused", unknown_chain, std::nullopt, "拒绝签名: 第 5 行：", "cosmos"},
      {"destination not pinned",
       FromMnemonics(Signing("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed,\n"
                             "bc1qt8qmp62s3rq94tekqurdcmyz8slqvaedhy7ghg")),
       std::nullopt, "拒绝签名: 第 3 行：",
       "接收方 TLa2f6VPqDgRE67v1736s7bJ8Ray5wYjU7 不在允许的收款地址中"},
      {"failed recovery", FromMnemonics(Signing()),
       json{{"data", ""}, {"log_msg", "x"}, {"msg", "第2个助记词错误"}, {"ok", false}}.dump(),
       "第2个助记词错误", ""},
      {"wrong passphrase", with_file(Signing(), sealed, "另一个口令另一个口令另一个"), std::nullopt,
       "解密失败: ", ""},
      {"unreadable key file", with_file(Signing(), (dir_ / "none.csv").string(), ""), std::nullopt,
       "读取文件失败: ", "No such file"},
      {"not a key file", with_file(Signing(), damaged, ""), std::nullopt, "读取私钥失败: ", ""},
  };
  const std::string target = (dir_ / "signed.jsonl").string();
  // With a path ready, a command that got as far as the dialog would leave a file behind, which
  // the last two checks would see.
  dialogs_.save_answer = target;
  for (const auto& c : kCases) {
    // The review and the signing must refuse the same input with the same text, so that a batch
    // refused by one cannot pass the other.
    for (const char* command : {"review_sign_batch", "sign_and_save_batch"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + command);
      if (c.core_answer) FakeCore::recover_answer = *c.core_answer;
      const Answer a = Run(command, c.args);
      EXPECT_FALSE(a.ok);
      const std::string text(a.text);
      EXPECT_TRUE(text.starts_with(c.starts)) << text;
      EXPECT_NE(text.find(c.holds), std::string::npos) << text;
      // The answer set for one case would otherwise still hold in the next.
      FakeCore::recover_answer = recovered_;
    }
  }
  EXPECT_TRUE(dialogs_.saved.empty()) << "no save dialog after a refusal";
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(SignCommandsTest, OnlineMachineIsRefusedBeforeAnyKeyIsRead) {
  env_.machine_online = [] { return true; };
  json from_file = Signing();
  // This file is never written. A command that tried to read it before asking whether the machine
  // is online would answer with a read error instead of kOfflineRequired.
  from_file["keysPath"] = (dir_ / "keys.csv").string();
  from_file["passphrase"] = "";
  for (const char* command : {"review_sign_batch", "sign_and_save_batch", "export_watch_only"}) {
    for (const json& args : {FromMnemonics(Signing()), from_file}) {
      if (std::string(command) == "export_watch_only" && args.contains("keysPath")) continue;
      const Answer a = Run(command, args);
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(std::string(a.text), kOfflineRequired) << command;
    }
  }
  // The mnemonics were not handed to the core either, so the online check stands before both ways
  // to the keys.
  EXPECT_TRUE(FakeCore::recover_calls.empty());
  EXPECT_TRUE(dialogs_.saved.empty());
}

TEST_F(SignCommandsTest, SignsAndSavesPrivatelyOrCancelsWritingNothing) {
  const std::string target = (dir_ / "out.jsonl").string();
  // Cancelled: nothing is written.
  Answer a = Run("sign_and_save_batch", FromMnemonics(Signing()));
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(std::string(a.text), "CANCELLED");
  // The whole folder is checked, not just the target, so a temporary file left behind would show
  // too. This works only while nothing else has been written to dir_, which is why the keys come
  // from mnemonics here.
  EXPECT_TRUE(fs::is_empty(dir_));

  dialogs_.save_answer = target;
  a = Run("sign_and_save_batch", FromMnemonics(Signing()));
  ASSERT_TRUE(a.ok) << a.text;
  // ordered_json compares members in their order, so this fixes the order of the answer's members
  // as well as their values.
  EXPECT_EQ(json::parse(std::string(a.text)),
            json({{"path", target},
                  {"fileName", "out.jsonl"},
                  {"lines", 4},
                  {"families", {"evm", "bitcoin", "tron", "solana"}}}));
  // The mask keeps the nine permission bits, which must be exactly 0600: the owner reads and
  // writes, group and others have nothing.
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  // Each line kept with its signed form added.
  std::istringstream lines(Slurp(target));
  // The member that carries the signed form differs by family. The names stand in the order of the
  // batch: evm, bitcoin, tron, solana.
  const char* const kSignedMember[] = {"signed", "tx", "tx", "transaction"};
  std::string line;
  for (const char* member : kSignedMember) {
    ASSERT_TRUE(std::getline(lines, line));
    const json signed_line = json::parse(line);
    EXPECT_TRUE(signed_line.contains(member)) << line;
  }
  // Four lines went in, so a fifth would be one too many.
  EXPECT_FALSE(std::getline(lines, line));
  answers_.push_back(Slurp(target));  // the saved file holds no key either
  // The cancelled run showed a dialog as well, so the one that saved is the second, at index 1.
  ASSERT_EQ(dialogs_.saved.size(), 2u);
  EXPECT_EQ(dialogs_.saved[1].proposed_name, "signed_transactions.jsonl");
}

TEST_F(SignCommandsTest, ExportsWatchOnlyWithoutAKey) {
  const std::string target = (dir_ / "watch.json").string();
  dialogs_.save_answer = target;
  // No batch is passed: the five addresses come from the recovered keys and need not match the
  // four batch lines.
  const Answer a = Run("export_watch_only", FromMnemonics(json::object()));
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(json::parse(std::string(a.text)),
            json({{"path", target}, {"fileName", "watch.json"}, {"addresses", 5}}));
  const json saved = json::parse(Slurp(target));
  EXPECT_EQ(saved["addresses"].size(), 5u);
  EXPECT_EQ(saved["addresses"][0]["address"], "0x9a8b33F05a2141e0B859C6c307696C2D1BDff4A9");
  // The file's text joins the answers, so TearDown searches it for keys too.
  answers_.push_back(Slurp(target));
  EXPECT_EQ(dialogs_.saved.at(0).proposed_name, "watch_only.json");
}

TEST_F(SignCommandsTest, PracticeStartsInTheKitAndProposesPracticeNames) {
  // The folder exists but has no kit.json yet, so the first two loops see a practice folder
  // without a description.
  kit_ = dir_ / "kit";
  fs::create_directories(kit_);
  // No save path is scripted, so each command ends as CANCELLED and writes nothing; what counts is
  // the name it proposed. In practice the name gets a prefix, as in "practice-recovered_data.csv",
  // which keeps practice files apart from real ones.
  const struct {
    const char* command;
    json args;
    const char* name;
  } kSaves[] = {
      {"export_private_key", {{"content", "a"}}, "recovered_data.csv"},
      {"save_encrypted_private_key", FromMnemonics({{"passphrase", kPassphrase}}),
       "recovered_data.csv.age"},
      {"sign_and_save_batch", FromMnemonics(Signing()), "signed_transactions.jsonl"},
      {"export_watch_only", FromMnemonics(json::object()), "watch_only.json"},
  };
  for (const auto& c : kSaves) {
    for (bool practice : {false, true}) {
      SCOPED_TRACE(std::string(c.command) + (practice ? " practice" : ""));
      json args = c.args;
      if (practice) args["practice"] = true;
      // Cleared for each run, so that exactly one dialog is expected and index 0 is the one of
      // this run.
      dialogs_.saved.clear();
      const Answer a = Run(c.command, args);
      EXPECT_EQ(std::string(a.text), "CANCELLED");
      ASSERT_EQ(dialogs_.saved.size(), 1u);
      EXPECT_EQ(dialogs_.saved[0].proposed_name,
                (practice ? "practice-" : "") + std::string(c.name));
    }
  }
  // The patterns spell out both cases of each letter, so that "KEYS.CSV" is offered as well as
  // "keys.csv".
  const struct {
    const char* command;
    const char* title;
    std::vector<std::string> patterns;
  } kOpens[] = {
      {"select_key_file", "选择钱包数据文件", {"*.[cC][sS][vV]"}},
      {"select_sign_batch", "选择待签名文件", {"*.[jJ][sS][oO][nN][lL]"}},
      {"select_recovered_key_file", "选择私钥文件", {"*.[cC][sS][vV]", "*.[aA][gG][eE]"}},
  };
  for (const auto& c : kOpens) {
    // A missing "practice" and a false one must act alike: only true makes the dialog start in the
    // kit's folder.
    for (const json& args : {json::object(), json{{"practice", false}}, json{{"practice", true}}}) {
      SCOPED_TRACE(std::string(c.command) + " " + args.dump());
      dialogs_.opened.clear();
      EXPECT_EQ(std::string(Run(c.command, args).text), "CANCELLED");
      ASSERT_EQ(dialogs_.opened.size(), 1u);
      EXPECT_EQ(dialogs_.opened[0].title, c.title);
      EXPECT_EQ(dialogs_.opened[0].patterns, c.patterns);
      EXPECT_EQ(dialogs_.opened[0].folder, args.value("practice", false) ? kit_.string() : "");
      EXPECT_EQ(dialogs_.opened[0].file, "");  // the kit has no description here
    }
  }
  // With a kit, the wallet file's dialog starts on the kit's wallet data file,
  // not on the expected key file that sorts before it.
  Write(kit_ / "kit.json",
        R"({"mnemonics":["a","b","c"],"walletFile":"practice-wallet.csv",)"
        R"("batchFile":"practice-unsigned.jsonl","expectedKeyFile":"practice-expected-keys.csv"})");
  // Only kit.json was written, not the files it names, so the proposed path comes from the
  // description and not from a look at the folder. The other two dialogs propose no file even
  // though the kit names a batch file.
  for (const auto& c : kOpens) {
    SCOPED_TRACE(c.command);
    dialogs_.opened.clear();
    EXPECT_EQ(std::string(Run(c.command, json{{"practice", true}}).text), "CANCELLED");
    ASSERT_EQ(dialogs_.opened.size(), 1u);
    EXPECT_EQ(dialogs_.opened[0].file, std::string(c.command) == "select_key_file"
                                           ? (kit_ / "practice-wallet.csv").string()
                                           : "");
  }
}

TEST_F(SignCommandsTest, ChosenFilesAreAnsweredWithoutTheKeys) {
  const std::string batch = (dir_ / "batch.jsonl").string();
  // Adds an empty line before the batch and a line of blanks after it. The content must come back
  // byte for byte with both, while the count stays at 4 because blank lines are not counted.
  Write(batch, "\n" + batch_ + " \t\r\n");
  dialogs_.open_answer = batch;
  Answer a = Run("select_sign_batch", json::object());
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(json::parse(std::string(a.text)), json({{"path", batch},
                                                    {"fileName", "batch.jsonl"},
                                                    {"content", "\n" + batch_ + " \t\r\n"},
                                                    {"lines", 4}}));

  const std::string plain = (dir_ / "keys.csv").string();
  Write(plain, keys_);
  const struct {
    std::string path;
    bool encrypted;
  } kKeyFiles[] = {{plain, false}, {AgeKeyFile(), true}};
  for (const auto& c : kKeyFiles) {
    dialogs_.open_answer = c.path;
    a = Run("select_recovered_key_file", json::object());
    ASSERT_TRUE(a.ok) << a.text;
    // The whole answer is compared, so it can hold nothing beyond the path, the name and whether
    // the file is encrypted. The content is left out, unlike the batch's above.
    EXPECT_EQ(json::parse(std::string(a.text)),
              json({{"path", c.path},
                    {"fileName", fs::path(c.path).filename().string()},
                    {"encrypted", c.encrypted}}));
  }
  for (const char* command : {"select_sign_batch", "select_recovered_key_file"}) {
    // Nothing was ever written at this path.
    dialogs_.open_answer = (dir_ / "gone").string();
    a = Run(command, json::object());
    EXPECT_FALSE(a.ok);
    EXPECT_TRUE(std::string(a.text).starts_with("读取文件失败: No such file")) << a.text;
    // A FIFO in the file's place is refused, never waited on.
    const fs::path fifo = dir_ / "fifo";
    // Made in the first pass and used again in the second, where mkfifo would fail because the
    // name exists. Opening a FIFO for reading normally blocks until a writer comes, so a plain
    // open would hang the test here.
    if (!fs::exists(fifo)) {
      ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }
    dialogs_.open_answer = fifo.string();
    a = Run(command, json::object());
    EXPECT_EQ(std::string(a.text), "读取文件失败: not a regular file") << command;
  }
}

TEST_F(SignCommandsTest, PracticeKitFromItsDescriptionOrMissing) {
  // The description gives bare file names; the answer must give them joined to the kit's folder.
  const std::string kGood =
      R"({"mnemonics":["one two","three four","five six"],"walletFile":"w.csv",)"
      R"("batchFile":"b.jsonl","expectedKeyFile":"e.csv"})";
  kit_ = dir_ / "kit";
  fs::create_directories(kit_);
  Write(kit_ / "kit.json", kGood);
  const Answer a = Run("practice_kit", json::object());
  ASSERT_TRUE(a.ok) << a.text;
  // None of the three named files exists here, so the command answers from the description alone.
  EXPECT_EQ(json::parse(std::string(a.text)),
            json({{"mnemonics", {"one two", "three four", "five six"}},
                  {"folder", kit_.string()},
                  {"walletFile", (kit_ / "w.csv").string()},
                  {"batchFile", (kit_ / "b.jsonl").string()},
                  {"expectedKeyFile", (kit_ / "e.csv").string()}}));

  // Each way for a kit to be missing or unusable gets the same text. The "../w" case would lead
  // out of the folder once joined to it. "A file missing" means that the description lacks the
  // member expectedKeyFile, not that a file is absent from the disk.
  const struct {
    const char* what;
    std::optional<std::string> description;  // nothing: no kit.json
    bool folder = true;
  } kMissing[] = {
      {"no folder", std::nullopt, false},
      {"no description", std::nullopt},
      {"not JSON", "{\"mnemonics\":"},
      {"two mnemonics", R"({"mnemonics":["a","b"],"walletFile":"w","batchFile":"b",)"
                        R"("expectedKeyFile":"e"})"},
      {"a name outside the folder", R"({"mnemonics":["a","b","c"],"walletFile":"../w",)"
                                    R"("batchFile":"b","expectedKeyFile":"e"})"},
      {"a file missing", R"({"mnemonics":["a","b","c"],"walletFile":"w","batchFile":"b"})"},
  };
  for (const auto& c : kMissing) {
    SCOPED_TRACE(c.what);
    // Removes the kit.json of the case before, which would otherwise still serve "no description".
    // On the first case it also takes away the good kit.
    fs::remove_all(kit_);
    if (c.folder) fs::create_directories(kit_);
    if (c.description) Write(kit_ / "kit.json", *c.description);
    const Answer missing = Run("practice_kit", json::object());
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(std::string(missing.text), "演练材料不存在");
  }
  // An empty folder name means that there is no practice folder at all, and is answered like a
  // missing kit.
  env_.practice_folder = [] { return std::string(); };
  EXPECT_EQ(std::string(Run("practice_kit", json::object()).text), "演练材料不存在");
}

}  // namespace
}  // namespace kestrune::shell
