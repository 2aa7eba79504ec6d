// Recover through its C interface: every golden case gives its exact
// envelope, and the shared library exports nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "common/testing/testdata.h"
#include "kestrune_core.h"

namespace kestrune {
namespace {

using testing::ReadTestFile;
using testing::ReadTestJson;
using testing::ReadTestShares;

// Frees the strings that Recover and Version return, also when an assertion leaves a test early.
struct FreeDeleter {
  void operator()(char* p) const { std::free(p); }
};

std::string CallRecover(const std::string& dir) {
  const auto shares = ReadTestShares(dir + "/shares.txt");
  const std::string csv = ReadTestFile(dir + "/wallet.csv");
  std::unique_ptr<char, FreeDeleter> env(
      Recover(shares[0].c_str(), shares[1].c_str(), shares[2].c_str(), csv.c_str()));
  // This has to be EXPECT, since the ASSERT macros work only in functions returning void. The next
  // line covers the null case by returning an empty string.
  EXPECT_NE(env, nullptr);
  return env ? std::string(env.get()) : std::string();
}

TEST(RecoverTest, PublicWalletsGiveExactEnvelope) {
  for (const char* name : {"public-1", "public-2", "public-3"}) {
    SCOPED_TRACE(name);
    const std::string dir = std::string("fixtures/") + name;
    const std::string got = CallRecover(dir);
    const std::string want = ReadTestFile(dir + "/expected-envelope.json");
    // Compare without dumping keys into the log on a mismatch.
    EXPECT_TRUE(got == want) << "envelope differs (sizes " << got.size() << " vs " << want.size()
                             << ")";
  }
}

TEST(RecoverTest, EdgeAndFailureCasesGiveTheirEnvelope) {
  // The index decides which folders run, so a new case needs an entry there as well as its own
  // shares.txt, wallet.csv, case.json and expected-envelope.json.
  const auto index = ReadTestJson("fixtures/negative/INDEX.json");
  for (const auto& c : index["cases"]) {
    const std::string name = c["name"];
    SCOPED_TRACE(name);
    const std::string dir = "fixtures/negative/" + name;
    const auto meta = ReadTestJson(dir + "/case.json");
    const std::string got = CallRecover(dir);
    const std::string want = ReadTestFile(dir + "/expected-envelope.json");
    // An "exact" case must match byte for byte. The others go on to the looser checks below, where
    // part of log_msg may differ.
    if (meta["compare"] == "exact") {
      EXPECT_EQ(got, want);
      continue;
    }
    // Parsing throws on text that is not JSON, so a malformed envelope ends this test as a
    // failure.
    const auto g = nlohmann::json::parse(got), w = nlohmann::json::parse(want);
    for (const auto& member : meta["exact_members"]) {
      EXPECT_EQ(g[member.get<std::string>()], w[member.get<std::string>()]);
    }
    // The log message must start with the prefix and then carry some further detail, whose wording
    // is left open. A message shorter than the prefix fails the comparison, because substr just
    // returns what there is.
    const std::string prefix = meta["log_msg_prefix"];
    EXPECT_EQ(g["log_msg"].get<std::string>().substr(0, prefix.size()), prefix);
    EXPECT_GT(g["log_msg"].get<std::string>().size(), prefix.size());
    // Same member order as the reference text.
    EXPECT_EQ(got.substr(0, 8), "{\"data\":");
  }
}

// The mnemonics are null as well, yet the envelope reports the empty CSV. This fixes both the
// reading of null as empty text and which of the two problems is reported.
TEST(RecoverTest, NullArgumentsReadAsEmptyText) {
  std::unique_ptr<char, FreeDeleter> env(Recover(nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(env, nullptr);
  EXPECT_STREQ(
      env.get(),
      R"({"data":"","log_msg":"read recover csv error:EOF","msg":"读取恢复文件失败","ok":false})");
}

TEST(RecoverTest, MalformedFileWinsOverBadMnemonics) {
  // The quote before b is never closed, so the CSV cannot be read, and none of the three mnemonics
  // is valid either. The envelope has to name the file error.
  std::unique_ptr<char, FreeDeleter> env(Recover("x", "y", "z", "a,\"b\n"));
  ASSERT_NE(env, nullptr);
  EXPECT_NE(std::string(env.get()).find("read recover csv error:"), std::string::npos);
}

TEST(RecoverTest, VersionText) {
  // The version text is owned by the caller and released with free, just like an envelope.
  std::unique_ptr<char, FreeDeleter> v(Version());
  EXPECT_STREQ(v.get(), "v0.1.3.1");
}

TEST(SharedLibraryTest, ExportsOnlyRecoverAndVersion) {
  // With -D, nm lists the dynamic symbols, and --defined-only drops those the library merely
  // imports, such as the C runtime's functions.
  const std::string cmd = std::string("nm -D --defined-only ") + KESTRUNE_CORE_SO;
  // A fixed command on the build's own library.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"),  // NOLINT(cert-env33-c)
                                             pclose);
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    const auto sp = s.rfind(' ');
    // The type letter stands just before the last space. In "0000000000001120 T Recover" that
    // space is at index 18, the letter at 17 and the name starts at 19.
    const std::string type = sp >= 2 ? s.substr(sp - 1, 1) : "";
    // Only text (code) and data symbols count as exports; version nodes are "A".
    if (type == "T" || type == "D" || type == "B" || type == "R" || type == "W" || type == "V") {
      names.insert(s.substr(sp + 1));
    }
  }
  // Comparing whole sets catches an additional exported name as well as a lost one.
  EXPECT_EQ(names, (std::set<std::string>{"Recover", "Version"}));
}

}  // namespace
}  // namespace kestrune
