// The four native commands, called through the dispatcher as the page calls
// them, with the file dialogs and the core replaced by doubles.
#include "commands/commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <variant>

#include "command_fixture.h"
#include "commands/file_io.h"
#include "fake_core.h"

namespace kestrune::shell {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::FakeCore;

// Answers each dialog with a scripted path, or nothing, counts the calls and
// keeps what the last of each kind showed.
class ScriptedDialogs final : public FileDialogs {
 public:
  // An unset optional stands for a dismissed dialog and an empty string for a choice without a
  // local path. Each value stays in force for later calls until the test changes it.
  std::optional<std::string> open_answer, save_answer;
  int open_shown = 0, save_shown = 0;
  OpenDialog last_open;
  SaveDialog last_save;
  std::optional<std::string> ChooseFileToOpen(const OpenDialog& dialog) override {
    ++open_shown;
    last_open = dialog;
    return open_answer;
  }
  std::optional<std::string> ChooseFileToSave(const SaveDialog& dialog) override {
    ++save_shown;
    last_save = dialog;
    return save_answer;
  }
};

// Adds two checkers over the fixture's Call, one per expected outcome, and file helpers that work
// inside the per-test folder, which TearDown removes with whatever they wrote there.
class CommandsTest : public testing::CommandFixture<ScriptedDialogs> {
 protected:
  // Returns the error text of a call that must fail.
  std::string ErrorOf(const std::string& name, const json& args = json::object()) {
    const Answer a = Call(name, args);
    // EXPECT and not ASSERT: a fatal assertion returns void, which a function returning a string
    // cannot do. A wrong outcome is recorded, and the text still goes back to the caller's
    // comparison.
    EXPECT_FALSE(a.ok) << "answered " << a.text;
    return std::string(a.text);
  }
  // Returns the JSON value text of a call that must succeed.
  std::string ValueOf(const std::string& name, const json& args = json::object()) {
    const Answer a = Call(name, args);
    EXPECT_TRUE(a.ok) << "failed with " << a.text;
    return std::string(a.text);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the path is returned. An existing file is truncated first.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  // A file of `size` bytes that takes no room on disk.
  std::string Sparse(const std::string& name, std::uintmax_t size) {
    // resize_file needs an existing file, so an empty one is made first. The grown part is a hole
    // that reads as zero bytes.
    std::string path = Write(name, "");
    fs::resize_file(path, size);
    return path;
  }
  // Returns the bytes unchanged, and an empty string also when the file cannot be opened.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// A complete, valid argument set for the recovery commands. Tests derive their bad or special
// cases from it through With, and the four values reappear in the calls that FakeCore records.
const json kShards = {{"shard1", "w1 w2"}, {"shard2", "w3"}, {"shard3", "w4"}, {"keyFile", "csv"}};

// Takes `args` by value, so kShards itself stays unchanged. An existing key is replaced and a new
// one added; nested calls change several members at once.
json With(json args, const std::string& key, json value) {
  args[key] = std::move(value);
  return args;
}

TEST_F(CommandsTest, VersionAnswersTheCoreTextAsJsonString) {
  // The quotes inside the text must come back escaped, so the answer is a JSON string and not the
  // raw core text.
  FakeCore::version_answer = "v\"1\"";
  EXPECT_EQ(ValueOf("version"), R"("v\"1\"")");
  // With no version text from the core the command still succeeds, with an empty JSON string.
  FakeCore::version_answer.reset();
  EXPECT_EQ(ValueOf("version"), R"("")");
}

TEST_F(CommandsTest, SessionInfoAnswersWhetherTheWindowIsInTheLiveImage) {
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live);
    env_.live_image = live;
    // Without a `path` argument the answer holds liveImage alone; inMemory appears only in answers
    // about a path.
    EXPECT_EQ(ValueOf("session_info"), live ? R"({"liveImage":true})" : R"({"liveImage":false})");
  }
  EXPECT_EQ(dialogs_.open_shown + dialogs_.save_shown, 0);
}

// The first tmpfs this process sees mounted, from /proc/self/mounts: where
// it lies differs between machines (/dev/shm, /run, /tmp or none of them).
std::optional<std::string> SomeTmpfsMountPoint() {
  std::ifstream mounts("/proc/self/mounts");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    // A line begins with device, mount point and type, as in "tmpfs /dev/shm tmpfs rw". The folder
    // must also be searchable by this process, and a name with escapes is passed over because it
    // is not decoded here.
    if (fields >> device >> point >> type && type == "tmpfs" && access(point.c_str(), X_OK) == 0 &&
        point.find('\\') == std::string::npos) {  // octal escapes: a name with spaces
      return point;
    }
  }
  return std::nullopt;
}

TEST_F(CommandsTest, SessionInfoSaysWhetherASavedFileLivesOnlyInMemory) {
  // /proc is a file system of its own kind, kept by the kernel but no
  // memory-backed store for files.
  const std::optional<std::string> tmpfs = SomeTmpfsMountPoint();
  if (!tmpfs) GTEST_SKIP() << "no tmpfs is mounted here";
  struct Case {
    json path;
    const char* answer;
  };
  // Three outcomes: true on tmpfs, false on another file system, and no inMemory member at all
  // where the path's folder does not exist.
  const Case cases[] = {
      {*tmpfs, R"({"liveImage":false,"inMemory":true})"},
      {"/proc", R"({"liveImage":false,"inMemory":false})"},
      {"/no/such/folder/keys.csv", R"({"liveImage":false})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.dump());
    EXPECT_EQ(ValueOf("session_info", {{"path", c.path}}), c.answer);
  }
  // The path may be left out, but one that is present with the wrong type is an error and not
  // treated as absent.
  EXPECT_EQ(ErrorOf("session_info", {{"path", 7}}),
            "command `session_info`: argument `path` must be a string");
}

TEST_F(CommandsTest, SelectKeyFileAnswersPathThenContentExactlyAsStored) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Line ends, quotes and a leading byte order mark must survive, and an empty file is a valid
  // choice, not a failure.
  const Case cases[] = {
      {"wallet.csv", "a,b\r\nc,\"中\"\n"},
      {"bom.csv", "\xEF\xBB\xBFx"},
      {"empty.csv", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    dialogs_.open_answer = path;
    // json is ordered_json here, so parsing keeps the member order of the answer and the check on
    // the first key means something.
    const json answer = json::parse(ValueOf("select_key_file"));
    ASSERT_EQ(answer.size(), 2u);
    EXPECT_EQ(answer.begin().key(), "path") << "member order: path, then content";
    EXPECT_EQ(answer["path"], path);
    EXPECT_EQ(answer["content"], c.bytes);
  }
}

TEST_F(CommandsTest, SelectKeyFileFailures) {
  struct Case {
    const char* name;
    std::optional<std::string> chosen;
    std::string error;
  };
  // The GBK bytes fail as UTF-8 at once: D6 opens a two-byte sequence, but D0 is no continuation
  // byte. The two oversized files are sparse because only their size matters; the second pins the
  // boundary, at kMaxReadBytes + 1.
  const Case cases[] = {
      {"dismissed", std::nullopt, "CANCELLED"},
      {"missing file", (dir_ / "nope.csv").string(),
       "读取文件失败: No such file or directory (os error 2)"},
      {"a folder", dir_.string(), "读取文件失败: Is a directory (os error 21)"},
      {"no local path", "", "读取文件失败: the chosen file has no local path"},
      {"legacy Chinese encoding", Write("gbk.csv", "\xD6\xD0\xCE\xC4"),
       "读取文件失败: stream did not contain valid UTF-8"},
      {"a 2 GB sparse file", Sparse("huge.csv", 2'000'000'000),
       "读取文件失败: the file is larger than the limit of 1610612736 bytes (1.5 GiB)"},
      {"one byte over the limit", Sparse("over.csv", kMaxReadBytes + 1),
       "读取文件失败: the file is larger than the limit of 1610612736 bytes (1.5 GiB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.open_answer = c.chosen;
    EXPECT_EQ(ErrorOf("select_key_file"), c.error);
  }
}

TEST_F(CommandsTest, SelectKeyFileShowsTheDialogThenReadsOffTheMainThread) {
  const std::string path = Write("later.csv", "old");
  dialogs_.open_answer = path;
  // Preparing runs the dialog part of the command and returns either a finished Answer or work
  // still to be done. HandleCommandMessage would give only the final answer and hide that split.
  CommandStep step = PrepareCommandMessage(R"({"cmd":"select_key_file","args":{}})", env_);
  EXPECT_EQ(dialogs_.open_shown, 1);
  auto* work = std::get_if<OffThreadWork>(&step);
  ASSERT_NE(work, nullptr) << "the file is read by off-thread work";
  // If preparing had already read the file, the content below would be "old".
  Write("later.csv", "new");  // read when the work runs, not before
  // The work is called right here on the test's thread: what is checked is that the reading is
  // deferred, not which thread does it.
  const Answer a = (*work)();
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(json::parse(std::string(a.text))["content"], "new");

  // With no path chosen there is nothing to read, so the step must hold the answer itself and no
  // work.
  dialogs_.open_answer.reset();
  step = PrepareCommandMessage(R"({"cmd":"select_key_file","args":{}})", env_);
  ASSERT_TRUE(std::holds_alternative<Answer>(step)) << "a dismissed dialog answers at once";
  EXPECT_EQ(std::string(std::get<Answer>(step).text), "CANCELLED");
}

// Where memory runs out while a file under the limit is read, the answer is
// an error and the process goes on. Run in a child with a small address space.
TEST_F(CommandsTest, SelectKeyFileAnswersALackOfMemory) {
  // Exactly at the limit, so the size check lets the file pass and it is the reading that runs
  // short of memory.
  dialogs_.open_answer = Sparse("big.csv", kMaxReadBytes);
  // The lowered address space limit ends with the child, so later tests keep theirs. The child may
  // grow by 268435456 bytes, a sixth of the 1610612736 the file needs. It exits with 0 only when
  // the expected error came back; 3 means another answer, and a crash fails the check too.
  EXPECT_EXIT(
      {
        // What the child maps now, in pages, plus 256 MiB: far less than the file.
        std::size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (rlim_t{256} << 20);
        ::setrlimit(RLIMIT_AS, &limit);
        const Answer a = Call("select_key_file");
        const bool told =
            !a.ok && std::string(a.text) == "读取文件失败: not enough memory to read the file";
        std::_Exit(told ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(CommandsTest, SelectKeyFilePathWithIllFormedNameGetsReplacementCharacter) {
  // The byte FF occurs in no well-formed UTF-8, yet it is legal in a Linux file name. JSON text
  // cannot carry it, so the answered path holds U+FFFD instead, while the content shows that the
  // file was opened by its real name.
  const std::string path = Write("w\xFF.csv", "x");
  dialogs_.open_answer = path;
  const json answer = json::parse(ValueOf("select_key_file"));
  EXPECT_EQ(answer["path"], (dir_ / "w\xEF\xBF\xBD.csv").string());
  EXPECT_EQ(answer["content"], "x");
}

TEST_F(CommandsTest, RecoverArgumentsAreCheckedInOrderBeforeTheBody) {
  struct Case {
    json args;
    std::string error;
  };
  // The lambda is called on the spot to build a constant copy of kShards without its first share.
  const json no_shard1 = [] {
    json a = kShards;
    a.erase("shard1");
    return a;
  }();
  // Arguments are checked as shard1, shard2, shard3, keyFile, and the first bad one is named: with
  // both shard3 and keyFile wrong, shard3 is reported. A null counts as a wrong type, not as
  // missing. In the last case the blank shard1 is passed over in favour of keyFile's type, so all
  // types are checked before any text is tested for blankness.
  const Case cases[] = {
      {json::object(), "command `recover_private_key`: argument `shard1` is missing"},
      {no_shard1, "command `recover_private_key`: argument `shard1` is missing"},
      {With(kShards, "shard2", nullptr),
       "command `recover_private_key`: argument `shard2` must be a string"},
      {With(With(kShards, "shard3", 3), "keyFile", nullptr),
       "command `recover_private_key`: argument `shard3` must be a string"},
      {With(With(kShards, "shard1", ""), "keyFile", json::array()),
       "command `recover_private_key`: argument `keyFile` must be a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf("recover_private_key", c.args), c.error);
  }
  EXPECT_TRUE(FakeCore::recover_calls.empty());
}

TEST_F(CommandsTest, RecoverRefusesBlankTextsSharesFirst) {
  struct Case {
    const char* key;
    std::string value;
    const char* error;  // nullptr: passes to the core
  };
  // Blankness covers Unicode spaces such as U+3000 and U+00A0 as well as ASCII ones. Spaces around
  // real content do not make a text blank.
  const Case cases[] = {
      {"shard1", " \n\t\r ", "所有分片都不能为空"},
      {"shard2", "\xE3\x80\x80\xE3\x80\x80", "所有分片都不能为空"},  // ideographic spaces
      {"shard3", "", "所有分片都不能为空"},
      {"keyFile", "", "私钥文件内容不能为空"},
      {"keyFile", "\xC2\xA0\n", "私钥文件内容不能为空"},
      {"keyFile", "\xEF\xBB\xBF", nullptr},  // U+FEFF is content
      {"shard1", "  w1 w2  ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + ::testing::PrintToString(c.value));
    // FakeCore's record is shared and reset only in SetUp, so each case clears it for the call
    // counts below to hold.
    FakeCore::recover_calls.clear();
    const Answer a = Call("recover_private_key", With(kShards, c.key, c.value));
    if (c.error != nullptr) {
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(std::string(a.text), c.error);
      EXPECT_TRUE(FakeCore::recover_calls.empty());
    } else {
      EXPECT_TRUE(a.ok) << a.text;
      ASSERT_EQ(FakeCore::recover_calls.size(), 1u);
    }
  }
  // With a share and the key file both blank, the error about the shares wins.
  json both = With(With(kShards, "shard2", ""), "keyFile", "");
  EXPECT_EQ(ErrorOf("recover_private_key", both), "所有分片都不能为空");
}

TEST_F(CommandsTest, RecoveryOfAWalletOverTheWindowLimitIsRefusedAtOnce) {
  // A header and one long line: the core double gets it in one call.
  const auto wallet = [](std::size_t bytes) { return "a,b\n" + std::string(bytes - 4, 'x'); };
  for (const char* command : {"recover_private_key", "verify_backup"}) {
    SCOPED_TRACE(command);
    FakeCore::recover_calls.clear();
    // The helper counts its four header bytes in the size, so this text is exactly one byte over
    // the limit. The refusal must come before the core is reached.
    EXPECT_EQ(ErrorOf(command, With(kShards, "keyFile", wallet(kWindowMaxWalletBytes + 1))),
              kWindowWalletTooLarge);
    EXPECT_TRUE(FakeCore::recover_calls.empty());
  }
  // At the limit the file goes to the core.
  Call("verify_backup", With(kShards, "keyFile", wallet(kWindowMaxWalletBytes)));
  // The record was last found empty in the loop, so this one entry comes from the call at the
  // limit. Only the arrival is checked, not the answer.
  EXPECT_EQ(FakeCore::recover_calls.size(), 1u);
}

TEST_F(CommandsTest, RecoverPassesTextsUntrimmedAndAnswersTheResultInOrder) {
  // The double answers in another member order and with an extra member. The command must rebuild
  // the object in its own order and drop what it does not know.
  FakeCore::recover_answer =
      R"({"data":"","log_msg":"why","msg":"派生路径错误","ok":false,"extra":1})";
  // The core's "ok":false is part of a result that was delivered, so the command itself succeeds
  // and the page reads the failure from the value.
  const std::string value = ValueOf("recover_private_key", With(kShards, "shard1", "  w1 w2\n"));
  EXPECT_EQ(value, R"({"ok":false,"data":"","msg":"派生路径错误","log_msg":"why"})");
  ASSERT_EQ(FakeCore::recover_calls.size(), 1u);
  EXPECT_EQ(FakeCore::recover_calls[0], (std::vector<std::string>{"  w1 w2\n", "w3", "w4", "csv"}));
}

TEST_F(CommandsTest, RecoverAnswersBridgeErrorsUnchanged) {
  FakeCore::recover_answer.reset();
  EXPECT_EQ(ErrorOf("recover_private_key", kShards), "恢复私钥失败：返回空指针");
  // The explicit length 3 keeps the zero byte, where a plain literal would end at it. The position
  // in the message counts from 0, hence 1 for "a\0b".
  EXPECT_EQ(ErrorOf("recover_private_key", With(kShards, "shard3", std::string("a\0b", 3))),
            "转换助记词3失败: nul byte found in provided data at position: 1");
}

TEST_F(CommandsTest, ExportWritesExactlyTheContent) {
  struct Case {
    const char* name;
    std::string before;  // empty: the file does not exist yet
    std::string content;
  };
  const Case cases[] = {
      {"recovered_data.csv", "", "wallet,chain\nw,ETH\n"},
      {"typed-without-extension", "", "x"},
      {"existing.csv", "a much longer old content that must vanish", "new"},
      {"empty.csv", "old", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A case with old content gets its file first; otherwise the path names a file that the export
    // has to create.
    const std::string path = c.before.empty() ? (dir_ / c.name).string() : Write(c.name, c.before);
    dialogs_.save_answer = path;
    EXPECT_EQ(ValueOf("export_private_key", {{"content", c.content}}), "null");
    // Comparing the whole file shows that longer old content was cut off and that the chosen name
    // was used as typed, with no extension added.
    EXPECT_EQ(Slurp(path), c.content);
  }
}

TEST_F(CommandsTest, ExportFailures) {
  struct Case {
    const char* name;
    json args;
    std::optional<std::string> chosen;
    std::string error;
    int dialogs_shown;
  };
  // Argument errors come before the dialog, so the first two cases expect it unshown and their
  // chosen path is never used. The others fail after the user's choice, with the dialog shown
  // once.
  const Case cases[] = {
      {"content missing", json::object(), "x",
       "command `export_private_key`: argument `content` is missing", 0},
      {"content not a string",
       {{"content", 1}},
       "x",
       "command `export_private_key`: argument `content` must be a string",
       0},
      {"dismissed", {{"content", "x"}}, std::nullopt, "CANCELLED", 1},
      {"folder missing",
       {{"content", "x"}},
       (dir_ / "no" / "f.csv").string(),
       "保存文件失败: No such file or directory (os error 2)",
       1},
      {"a folder",
       {{"content", "x"}},
       dir_.string(),
       "保存文件失败: Is a directory (os error 21)",
       1},
      {"no local path",
       {{"content", "x"}},
       "",
       "保存文件失败: the chosen location has no local path",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.save_shown = 0;
    dialogs_.save_answer = c.chosen;
    EXPECT_EQ(ErrorOf("export_private_key", c.args), c.error);
    EXPECT_EQ(dialogs_.save_shown, c.dialogs_shown);
  }
  // A failed export must not create the missing parent folder.
  EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST_F(CommandsTest, UnknownCommandsAndMalformedMessages) {
  // Command names are matched with regard to case.
  EXPECT_EQ(ErrorOf("Version"), "command `Version` not found");
  EXPECT_EQ(ErrorOf("Session_Info"), "command `Session_Info` not found");
  EXPECT_EQ(ErrorOf("delete_everything"), "command `delete_everything` not found");
  // Empty text, a non-object, a missing cmd, a cmd that is not a string and cut-off JSON all share
  // one error text. They bypass Call, which can build only well-formed messages.
  for (const char* message : {"", "[]", R"({"args":{}})", R"({"cmd":1})", "{\"cmd\":\"version\""}) {
    const Answer a = HandleCommandMessage(message, env_);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(std::string(a.text), "malformed command message") << message;
  }
  EXPECT_EQ(dialogs_.open_shown + dialogs_.save_shown, 0);
}

TEST_F(CommandsTest, ExtraArgumentsAreIgnored) {
  EXPECT_EQ(ValueOf("version", {{"unused", {1, 2}}}), R"("v0.0.0-test")");
  EXPECT_EQ(ValueOf("session_info", {{"unused", "x"}}), R"({"liveImage":false})");
  // A null would be refused in a known argument, as for shard2 above; under an unknown name its
  // type is not looked at.
  EXPECT_TRUE(Call("recover_private_key", With(kShards, "more", nullptr)).ok);
}

}  // namespace
}  // namespace kestrune::shell
