// A signal that ends the window while it saves, caught on any thread: the
// chosen path holds the old file or the whole new one, and no other file is
// left. The save runs on a second thread of a stand-in program, under strace,
// which holds one system call of the save while the test sends SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(DeferredSignalsTest, SigtermOnAnotherThreadLeavesOneWholeFile) {
  struct Case {
    const char* what;
    const char* held;      // the system calls strace holds for two seconds
    const char* expected;  // the file's content after the process ended
  };
  const Case cases[] = {
      // The new file has no name yet: the process ends at once.
      {"while the new file is flushed", "fsync", "old"},
      // The old file is removed to give the new one its name: the signal waits
      // until the new one has it.
      {"while the old file is removed for the new one", "unlinkat", "new"},
  };
  const fs::path top =
      fs::temp_directory_path() / ("kestrune-signals-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(top);
    const fs::path dir = top / "folder";
    fs::create_directories(dir);
    std::ofstream(dir / "keys.csv") << "old";
    const std::string log = (top / "strace.log").string();
    const std::string pid_file = (top / "pid").string();
    const std::string trace = std::string("trace=") + c.held;
    const std::string inject = std::string("inject=") + c.held + ":delay_enter=2000000";
    const std::string target = (dir / "keys.csv").string();
    std::vector<std::string> args = {
        "strace", "-f",  "-o",    log, "-e", trace, "-e", inject, KESTRUNE_SAVE_IN_THREAD,
        target,   "new", pid_file};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t tracer = 0;
    ASSERT_EQ(::posix_spawnp(&tracer, "strace", nullptr, nullptr, argv.data(), environ), 0)
        << "strace is needed (scripts/install-deps.sh test installs it)";

    // Wait until the held call has begun (strace logs its name on entry).
    const std::string call = std::string(c.held).substr(0, std::string(c.held).find(','));
    bool signalled = false;
    for (int i = 0; i < 600 && !signalled; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (Slurp(log).find(call + "(") == std::string::npos) continue;
      const pid_t saver = std::stoi(Slurp(pid_file));
      ASSERT_EQ(::kill(saver, SIGTERM), 0);
      signalled = true;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(tracer, &status, 0), tracer);
    ASSERT_TRUE(signalled) << "the held call never began";
    // strace ends as its tracee did: by the signal, or with 128 + its number.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM))
        << "status " << status;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"keys.csv"});
    EXPECT_EQ(Slurp(dir / "keys.csv"), c.expected);
  }
  fs::remove_all(top);
}

}  // namespace
