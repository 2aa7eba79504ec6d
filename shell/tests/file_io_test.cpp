// Saving and reading files for the file commands: the saved file is private
// and appears whole or not at all; reading never waits on a special file.
#include "commands/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune::shell {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kestrune-file-io-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::permissions(dir_, fs::perms::owner_all);
    fs::remove_all(dir_);
  }
  std::string Put(const char* name, const std::string& bytes, mode_t mode) {
    std::string p = (dir_ / name).string();
    std::ofstream(p, std::ios::binary) << bytes;
    ::chmod(p.c_str(), mode);
    return p;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  // The folder's entries, to see that no temporary file is left.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir_;
};

TEST_F(FileIoTest, SavedFilesArePrivateWhetherNewOrReplacing) {
  const mode_t old_umask = ::umask(0);  // the mode must not depend on the umask
  struct Case {
    const char* name;
    const char* before;  // nullptr: absent
    mode_t before_mode;
  };
  const Case cases[] = {
      {"new.csv", nullptr, 0},
      {"shared.csv", "old, longer content", 0644},
      {"everyone.csv", "old", 0666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        c.before ? Put(c.name, c.before, c.before_mode) : (dir_ / c.name).string();
    ASSERT_EQ(WriteWholeFile(path, "key,1\n"), "");
    EXPECT_EQ(Slurp(path), "key,1\n");
    EXPECT_EQ(ModeOf(path), 0600u);
  }
  ::umask(old_umask);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"everyone.csv", "new.csv", "shared.csv"}));
}

TEST_F(FileIoTest, WriteNewFileNeverReplaces) {
  const std::string taken = Put("taken.csv", "old", 0644);
  EXPECT_EQ(WriteNewFile(taken, "new"), "File exists (os error 17)");
  EXPECT_EQ(Slurp(taken), "old");
  const std::string fresh = (dir_ / "fresh.csv").string();
  EXPECT_EQ(WriteNewFile(fresh, "new"), "");
  EXPECT_EQ(Slurp(fresh), "new");
  EXPECT_EQ(ModeOf(fresh), 0600u);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"fresh.csv", "taken.csv"}));
}

TEST_F(FileIoTest, FailedSavesLeaveThePathAsItWasAndNoTemporary) {
  const std::string kept = Put("kept.csv", "old", 0644);
  ::mkdir((dir_ / "sub").c_str(), 0700);
  struct Case {
    const char* name;
    std::string path;
    std::string cause;
  };
  const Case cases[] = {
      {"over a folder", (dir_ / "sub").string(), "Is a directory (os error 21)"},
      {"missing folder", (dir_ / "no" / "x.csv").string(),
       "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(WriteWholeFile(c.path, "new"), c.cause);
  }
  if (::geteuid() != 0) {  // root writes into read-only folders
    ::chmod(dir_.c_str(), 0500);
    EXPECT_EQ(WriteWholeFile(kept, "new"), "Permission denied (os error 13)");
    ::chmod(dir_.c_str(), 0700);
  }
  EXPECT_EQ(Slurp(kept), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"kept.csv", "sub"}));
}

TEST_F(FileIoTest, ReadingRefusesSpecialFilesAtOnce) {
  const std::string fifo = (dir_ / "wallet.csv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string cause;
  };
  const Case cases[] = {
      {fifo, "not a regular file"},  // no writer: a blocking open would wait forever
      {"/dev/null", "not a regular file"},
      {dir_.string(), "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto read = ReadWholeFileUtf8(c.path);
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), c.cause);
  }
}

}  // namespace
}  // namespace kestrune::shell
