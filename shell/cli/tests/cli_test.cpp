// The terminal tool's parts that need neither a terminal nor the core: the
// command line, the shares and passphrase files, the printed counts and the
// descriptor checksum.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/passphrase.h"
#include "cli/progress_line.h"
#include "cli/shares.h"
#include "cli/summary_text.h"

namespace kestrune::cli {
namespace {

// Options may stand before the action, between the operands or after them, and the operands still
// fill wallet and out in order.
TEST(CliOptions, ReadsBothActionsWithOptionsAnywhere) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string wallet, out;
    std::optional<std::string> shares;
    bool force, allow_online;
  };
  // The last row covers two spellings: a value joined with "=", and "--", after which "-w.csv" is
  // an operand although it starts with a dash.
  const Case cases[] = {
      {{"verify", "w.csv"}, Action::kVerify, "w.csv", "", std::nullopt, false, false},
      {{"--shares", "s.txt", "recover", "w.csv", "o.csv", "--force"},
       Action::kRecover,
       "w.csv",
       "o.csv",
       "s.txt",
       true,
       false},
      {{"verify", "--allow-online", "--shares=s", "--", "-w.csv"},
       Action::kVerify,
       "-w.csv",
       "",
       "s",
       false,
       true},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseOptions(c.args);
    // The streamed message is evaluated only when the assertion fails, which is just when `parsed`
    // holds a UsageError for std::get to read.
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).what;
    // No row passes --encrypt, so this checks that it is off by default.
    EXPECT_FALSE(std::get<Options>(parsed).encrypt);
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.action, c.action);
    EXPECT_EQ(o.wallet, c.wallet);
    EXPECT_EQ(o.out, c.out);
    // Both sides are optionals, so an option that was not given differs from one given an empty
    // value.
    EXPECT_EQ(o.shares, c.shares);
    EXPECT_EQ(o.force, c.force);
    EXPECT_EQ(o.allow_online, c.allow_online);
  }
}

// The action decides where the first operand goes: decrypt puts it in `in`, while recover leaves
// `in` empty. --passphrase-file is accepted for decrypt alone, but for recover only together with
// --encrypt.
TEST(CliOptions, ReadsTheEncryptedSaveAndDecrypt) {
  const struct {
    std::vector<std::string> args;
    Action action;
    std::string in, out;
    std::optional<std::string> passphrase_file;
    bool encrypt, force;
  } cases[] = {
      {{"recover", "--encrypt", "w.csv", "o.age"},
       Action::kRecover,
       "",
       "o.age",
       std::nullopt,
       true,
       false},
      {{"recover", "w.csv", "o.age", "--encrypt", "--passphrase-file=p", "--force"},
       Action::kRecover,
       "",
       "o.age",
       "p",
       true,
       true},
      {{"--passphrase-file", "p", "decrypt", "i.age", "o.csv"},
       Action::kDecrypt,
       "i.age",
       "o.csv",
       "p",
       false,
       false},
      {{"decrypt", "--force", "i.age", "o.csv"},
       Action::kDecrypt,
       "i.age",
       "o.csv",
       std::nullopt,
       false,
       true},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << std::get<UsageError>(parsed).what;
    const Options& o = std::get<Options>(parsed);
    EXPECT_EQ(o.action, c.action);
    EXPECT_EQ(o.in, c.in);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.passphrase_file, c.passphrase_file);
    EXPECT_EQ(o.encrypt, c.encrypt);
    EXPECT_EQ(o.force, c.force);
  }
}

TEST(CliOptions, ReadsSignAndWatchOnly) {
  // "A" and "s.txt" are option values, so the operands left are the wallet, the batch and OUT, in
  // that order. --to may be repeated, in either spelling, and its values keep their order.
  auto parsed = ParseOptions({"sign", "--to", "A", "w.csv", "u.jsonl", "--to=B", "o.jsonl", "--yes",
                              "--shares", "s.txt", "--force"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  Options o = std::get<Options>(parsed);
  EXPECT_EQ(o.action, Action::kSign);
  EXPECT_EQ(o.wallet, "w.csv");
  EXPECT_EQ(o.in, "u.jsonl");
  EXPECT_EQ(o.out, "o.jsonl");
  EXPECT_EQ(o.to, (std::vector<std::string>{"A", "B"}));
  EXPECT_TRUE(o.yes && o.force && o.shares == "s.txt" && !o.keys);

  // --keys takes the place of the wallet operand: two operands remain, and the first is now the
  // batch.
  parsed = ParseOptions({"sign", "--keys", "k.csv.age", "--passphrase-file", "p", "u", "o"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  o = std::get<Options>(parsed);
  EXPECT_EQ(o.action, Action::kSign);
  EXPECT_EQ(o.keys, "k.csv.age");
  EXPECT_EQ(o.passphrase_file, "p");
  EXPECT_TRUE(o.wallet.empty());
  EXPECT_EQ(o.in, "u");
  EXPECT_EQ(o.out, "o");

  parsed = ParseOptions({"watch-only", "w.csv", "o.json", "--force"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  o = std::get<Options>(parsed);
  EXPECT_EQ(o.action, Action::kWatchOnly);
  EXPECT_EQ(o.wallet, "w.csv");
  EXPECT_EQ(o.out, "o.json");
}

// The rows pair --help or --version with errors that would be refused alone, such as an unknown
// action, an unknown option or an option without its value, placed before or after it. Where both
// are given, --help comes first and wins.
TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
  const struct {
    std::vector<std::string> args;
    Action action;
  } cases[] = {
      {{"verify", "--help"}, Action::kHelp},
      {{"--help", "--bogus"}, Action::kHelp},
      {{"--bogus", "-h"}, Action::kHelp},
      {{"restore", "--help", "--shares"}, Action::kHelp},
      {{"--shares=", "--shares", "a", "--help", "--version"}, Action::kHelp},
      {{"--version", "x"}, Action::kVersion},
      {{"--bogus", "--version"}, Action::kVersion},
      {{"--version", "--shares"}, Action::kVersion},
  };
  for (const auto& c : cases) {
    const auto parsed = ParseOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<Options>(parsed)) << ::testing::PrintToString(c.args);
    EXPECT_EQ(std::get<Options>(parsed).action, c.action) << ::testing::PrintToString(c.args);
  }
  // Without them, the first wrong option is the one reported.
  const auto wrong = ParseOptions({"verify", "a", "--bogus", "--shares"});
  ASSERT_TRUE(std::holds_alternative<UsageError>(wrong));
  EXPECT_EQ(std::get<UsageError>(wrong).what, "未知选项: --bogus");
}

// The rows cover a wrong number of operands, an unknown action or option, a missing or empty
// value, a repeated option, and an option that belongs to another action. "sign --keys k w u o"
// has one operand too many, since --keys replaces the wallet. A second --keys is refused, although
// --to may repeat.
TEST(CliOptions, RefusesWhatCannotRun) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"verify"},
      {"verify", "a", "b"},
      {"recover", "a"},
      {"recover", "a", "b", "c"},
      {"restore", "a"},
      {"verify", "a", "--force"},
      {"verify", "a", "--shares"},
      {"verify", "a", "--shares="},
      {"verify", "a", "--shares", "x", "--shares", "y"},
      {"verify", "a", "--mnemonic", "x"},
      {"verify", "a", "--encrypt"},
      {"verify", "a", "--passphrase-file", "p"},
      {"recover", "a", "b", "--passphrase-file", "p"},
      {"recover", "a", "b", "--encrypt", "--passphrase-file"},
      {"decrypt", "a"},
      {"decrypt", "a", "b", "--encrypt"},
      {"decrypt", "a", "b", "--shares", "s"},
      {"sign", "w", "u"},
      {"sign", "--keys", "k", "w", "u", "o"},
      {"sign", "--keys", "k", "--shares", "s", "u", "o"},
      {"sign", "--keys", "k", "--keys", "k2", "u", "o"},
      {"sign", "w", "u", "o", "--passphrase-file", "p"},
      {"sign", "w", "u", "o", "--to"},
      {"sign", "w", "u", "o", "--to="},
      {"recover", "a", "b", "--to", "x"},
      {"recover", "a", "b", "--yes"},
      {"watch-only", "a", "b", "--keys", "k"},
      {"watch-only", "a"},
  };
  for (const auto& args : cases) {
    // Only the kind of result is checked, not its message, so a row also passes when it is refused
    // for another reason than the one meant. Give a new row a single fault.
    EXPECT_TRUE(std::holds_alternative<UsageError>(ParseOptions(args)))
        << ::testing::PrintToString(args);
  }
}

TEST(CliShares, SplitsOnLineFeedsOnlyAndKeepsEverythingElse) {
  // The literal is cut before "e" because a hex escape takes every hex digit that follows: "\x80e"
  // would be read as one escape.
  const auto three = SplitShares(
      " a b\r\nc\td\n\xe3\x80\x80"
      "e\n");
  // The extra parentheses keep the comma in the template arguments from splitting the macro's
  // argument.
  ASSERT_TRUE((std::holds_alternative<std::array<SecureString, 3>>(three)));
  const auto& s = std::get<std::array<SecureString, 3>>(three);
  // The CR of a CR LF stays in the mnemonic, as do the leading space and the tab in the next line.
  EXPECT_EQ(s[0], " a b\r");
  EXPECT_EQ(s[1], "c\td");
  EXPECT_EQ(s[2],
            "\xe3\x80\x80"
            "e");
  // The last line may lack its line feed.
  EXPECT_TRUE((std::holds_alternative<std::array<SecureString, 3>>(SplitShares("a\nb\nc"))));

  // One final line feed ends the third line, but a second one makes an empty fourth line, which is
  // refused. Lone CRs split nothing, so the last text is a single line.
  for (const char* bad : {"", "a\nb\n", "a\nb\nc\n\n", "a\nb\nc\nd\n", "a\rb\rc\r"}) {
    const auto split = SplitShares(bad);
    ASSERT_TRUE(std::holds_alternative<std::string>(split)) << bad;
    EXPECT_TRUE(std::get<std::string>(split).starts_with("助记词文件必须正好有 3 行")) << bad;
  }
}

// A passphrase file as editors write it: the passphrase is its first line
// without one leading byte order mark and without the line end.
TEST(CliPassphraseFile, TakesTheFirstLineWithoutMarkOrLineEnd) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string content;
    std::string passphrase;  // empty: refused as an empty first line
  };
  const Case cases[] = {
      {"a byte order mark", bom + "口令 pass\n", "口令 pass"},
      {"CR LF", "口令 pass\r\nsecond\r\n", "口令 pass"},
      {"no final line end", "口令 pass", "口令 pass"},
      {"a mark and CR LF", bom + "口令 pass\r\n", "口令 pass"},
      {"two marks: one is stripped", bom + bom + "pass\n", bom + "pass"},
      {"a mark inside is kept", "pa" + bom + "ss\n", "pa" + bom + "ss"},
      {"a lone CR before CR LF is kept", "pass\r\r\n", "pass\r"},
      {"spaces are kept", " pass \n", " pass "},
      {"only a mark", bom + "\n", ""},
      {"only a mark and CR LF", bom + "\r\n", ""},
  };
  // The process id keeps test processes running at the same time from sharing one file.
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                     ("kestrune-passphrase-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream closes at the end of this statement, so the content is on file before
    // ReadPassphrase opens it. Opening again truncates what the previous row wrote, and binary
    // mode keeps CR LF as given.
    std::ofstream(file, std::ios::binary) << c.content;
    const auto read = ReadPassphrase(file.string(), PassphraseUse::kDecrypt);
    if (c.passphrase.empty()) {
      ASSERT_TRUE(std::holds_alternative<std::string>(read));
      EXPECT_EQ(std::get<std::string>(read), "口令文件的第一行是空的");
    } else {
      ASSERT_TRUE(std::holds_alternative<SecureString>(read));
      EXPECT_EQ(std::string(std::get<SecureString>(read)), c.passphrase);
    }
  }
  std::filesystem::remove(file);
}

TEST(CliSummary, OneLabelledLinePerCount) {
  // Each count has a different value, so two fields printed under each other's label would show.
  EXPECT_EQ(SummaryText({7, 6, 5, 4, 3, 2, 1}),
            "记录数: 7\n钱包数: 6\nEVM: 5\nTron: 4\nBitcoin: 3\nBitcoin 测试网: 2\nSolana: 1\n");
}

TEST(CliProgress, GroupsThousandsInTheCountLine) {
  struct Case {
    std::size_t done, total;
    const char* text;
  };
  // Groups are counted from the right, so the leading one may be shorter: 12345678 becomes
  // 12,345,678. The rows sit on both sides of the steps where a comma is added, 999 to 1,000 and
  // 999,999 to 1,000,000, and `done` and `total` are grouped independently.
  for (const Case& c :
       {Case{0, 999, "已完成 0 / 999 条记录"}, Case{1000, 1001, "已完成 1,000 / 1,001 条记录"},
        Case{45000, 100000, "已完成 45,000 / 100,000 条记录"},
        Case{999999, 1000000, "已完成 999,999 / 1,000,000 条记录"},
        Case{12345678, 123456789, "已完成 12,345,678 / 123,456,789 条记录"}}) {
    EXPECT_EQ(ProgressText(c.done, c.total), c.text);
  }
}

}  // namespace
}  // namespace kestrune::cli
