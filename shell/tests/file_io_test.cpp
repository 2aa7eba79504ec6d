// Saving and reading files for the file commands: the saved file is private
// and appears whole or not at all; reading never waits on a special file.
#include "commands/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/testing/peak_memory.h"

namespace kestrune::shell {
namespace {

namespace fs = std::filesystem;

// The names in `dir`, sorted: hidden temporaries included.
std::vector<std::string> EntriesOf(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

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
  static std::string Slurp(const std::string& path) { return ReadFile(path); }
  static mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
  }
  // The folder's entries, to see that no temporary file is left.
  std::vector<std::string> Entries() const { return EntriesOf(dir_); }
  fs::path dir_;
};

TEST_F(FileIoTest, SavedFilesArePrivateWhetherNewOrReplacing) {
  // With umask 0, a file created as 0666 stays 0666 and fails the check for 0600. The umask
  // belongs to the whole process, so it is put back after the loop.
  const mode_t old_umask = ::umask(0);  // the mode must not depend on the umask
  struct Case {
    const char* name;
    const char* before;  // nullptr: absent
    mode_t before_mode;
  };
  // The 19 old bytes of shared.csv are longer than the 6 new ones, so a write that did not
  // truncate or replace would leave a tail. Neither 0644 nor 0666 may carry over to the saved
  // file.
  const Case cases[] = {
      {"new.csv", nullptr, 0},
      {"shared.csv", "old, longer content", 0644},
      {"everyone.csv", "old", 0666},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path =
        c.before ? Put(c.name, c.before, c.before_mode) : (dir_ / c.name).string();
    ASSERT_EQ(WriteWholeFile(path, "key,1\n").cause, "");
    EXPECT_EQ(Slurp(path), "key,1\n");
    EXPECT_EQ(ModeOf(path), 0600u);
  }
  ::umask(old_umask);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"everyone.csv", "new.csv", "shared.csv"}));
}

// The taken path must keep its old text as well as report the error: a check made after truncating
// the file would pass the first expectation and fail the second.
TEST_F(FileIoTest, WriteNewFileNeverReplaces) {
  const std::string taken = Put("taken.csv", "old", 0644);
  EXPECT_EQ(WriteNewFile(taken, "new").cause, "File exists (os error 17)");
  EXPECT_EQ(Slurp(taken), "old");
  const std::string fresh = (dir_ / "fresh.csv").string();
  EXPECT_EQ(WriteNewFile(fresh, "new").cause, "");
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
    EXPECT_EQ(WriteWholeFile(c.path, "new").cause, c.cause);
  }
  if (::geteuid() != 0) {  // root writes into read-only folders
    ::chmod(dir_.c_str(), 0500);
    // The owner may write kept.csv itself, so overwriting it in place would succeed here. The
    // expected refusal shows that replacing needs a new entry in the folder, which mode 0500
    // forbids.
    EXPECT_EQ(WriteWholeFile(kept, "new").cause, "Permission denied (os error 13)");
    ::chmod(dir_.c_str(), 0700);
  }
  EXPECT_EQ(Slurp(kept), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"kept.csv", "sub"}));
}

TEST_F(FileIoTest, EveryNameTheFolderAcceptsIsSaved) {
  std::string chinese;
  // Each character takes three bytes in UTF-8, and 83 is the most that fit: 84 would give 252
  // bytes, 256 with ".csv", one over the limit of 255.
  for (int i = 0; i < 83; ++i) chinese += "钥";  // 249 bytes
  struct Case {
    const char* what;
    std::string name;
  };
  // Names at or near the limit leave no room for a suffix, so a temporary file named after its
  // target plus a few characters would fail with "File name too long".
  const Case cases[] = {
      {"255 ASCII bytes", std::string(251, 'k') + ".csv"},
      {"83 Chinese characters, 253 bytes", chinese + ".csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = (dir_ / c.name).string();
    ASSERT_EQ(WriteNewFile(path, "key,1\n").cause, "");
    ASSERT_EQ(WriteWholeFile(path, "key,2\n").cause, "");  // replacing it
    EXPECT_EQ(Slurp(path), "key,2\n");
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(Entries(), std::vector<std::string>{c.name});
    fs::remove(path);
  }
  // One byte more is refused before anything is written.
  EXPECT_EQ(WriteWholeFile((dir_ / std::string(256, 'k')).string(), "key,1\n").cause,
            "File name too long (os error 36)");
  EXPECT_EQ(Entries(), std::vector<std::string>{});
}

// A folder that can be written but not read (mode 0300) cannot be flushed:
// the save is refused before a byte is written, or it succeeds; a save is
// never reported failed with the file in place. Root ignores modes, so as
// root the save runs in a child with the uid of "nobody".
TEST_F(FileIoTest, FolderThatCannotBeReadIsRefusedOrSaved) {
  // Used as both user and group id, so the child keeps no group of root's either.
  constexpr uid_t kNobody = 65534;
  const fs::path locked = dir_ / "locked";
  ASSERT_EQ(::mkdir(locked.c_str(), 0700), 0);
  const bool as_root = ::geteuid() == 0;
  if (as_root) {
    ASSERT_EQ(::chown(locked.c_str(), kNobody, kNobody), 0);
  }
  // Write and search without read: entries can be created and opened by name, but the folder
  // itself cannot be opened for reading, as flushing it requires.
  ASSERT_EQ(::chmod(locked.c_str(), 0300), 0);
  const std::string path = (locked / "keys.csv").string();
  for (const bool replace : {true, false}) {
    SCOPED_TRACE(replace ? "WriteWholeFile" : "WriteNewFile");
    std::array<int, 2> pipe_fds{};
    ASSERT_EQ(::pipe(pipe_fds.data()), 0);
    // Giving up all three user ids cannot be undone, so a child does it and the test process keeps
    // its rights for the checks, the cleanup and the next round.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it never returns into the test framework, where TearDown
    // would remove the folder under the parent.
    if (child == 0) {
      ::close(pipe_fds[0]);
      // The group ids go first: once the user id is dropped, the process may no longer change
      // them.
      if (as_root && (::setresgid(kNobody, kNobody, kNobody) != 0 ||
                      ::setresuid(kNobody, kNobody, kNobody) != 0)) {
        ::_exit(2);
      }
      const SaveResult saved =
          replace ? WriteWholeFile(path, "key,1\n") : WriteNewFile(path, "key,1\n");
      (void)!::write(pipe_fds[1], saved.cause.data(), saved.cause.size());
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string cause;
    std::array<char, 256> buf{};
    // The loop ends at end of file, which comes only when no write end is open; hence the parent
    // closed its own copy first. A successful save sends no bytes and leaves cause empty.
    for (ssize_t n; (n = ::read(pipe_fds[0], buf.data(), buf.size())) > 0;)
      cause.append(buf.data(), n);
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Status 2 is the child's sign that the ids could not be changed, so the case was not tried; a
    // signal or another nonzero status fails the test.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot drop to uid 65534";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(locked)) left.push_back(e.path().filename());
    if (cause.empty()) {
      EXPECT_EQ(left, std::vector<std::string>{"keys.csv"});
      EXPECT_EQ(Slurp(path), "key,1\n");
      // The second round calls WriteNewFile on the same path, which would answer "File exists" if
      // this file stayed.
      fs::remove(path);
    } else {
      EXPECT_EQ(cause, "Permission denied (os error 13)");
      EXPECT_EQ(left, std::vector<std::string>{});
    }
  }
  ::chmod(locked.c_str(), 0700);
}

// Relies on a temporary folder whose file system keeps modes and can be flushed.
TEST_F(FileIoTest, APrivateSaveHasNoWarning) {
  const SaveResult plain = WriteWholeFile((dir_ / "keys.csv").string(), "key,1\n");
  EXPECT_EQ(plain.cause, "");
  EXPECT_FALSE(plain.unprotected);
  EXPECT_EQ(plain.folder_flush_cause, "");
  EXPECT_EQ(SaveWarnings(plain), std::vector<std::string>{});
}

// An interrupted save can leave its hidden temporary; the next save in the
// folder wipes its content, removes it and says so, but leaves alone what a
// live save holds and anything that only looks alike.
TEST_F(FileIoTest, LeftoverTemporariesAreWipedRemovedAndReported) {
  const std::string left = Put(".krabc123.tmp", "key,secret\n", 0600);
  Put(".KRZZ9999.TMP", "key,other\n", 0755);  // as a medium without case may show it
  const std::string target = Put("target.csv", "keep", 0600);
  ASSERT_EQ(::symlink("target.csv", (dir_ / ".krlink00.tmp").c_str()), 0);
  ASSERT_EQ(::mkdir((dir_ / ".krdir000.tmp").c_str(), 0700), 0);
  Put(".krabc12.tmp", "short name", 0600);
  Put("krabc123.tmp", "no dot", 0600);
  const std::string held = Put(".krheld00.tmp", "a live save", 0600);
  const int held_fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(held_fd, LOCK_EX), 0);
  const int left_fd = ::open(left.c_str(), O_RDONLY);  // sees the content after removal

  const SaveResult saved = WriteWholeFile((dir_ / "keys.csv").string(), "key,1\n");
  ASSERT_EQ(saved.cause, "");
  std::vector<std::string> wiped = saved.wiped_temporaries;
  std::sort(wiped.begin(), wiped.end());
  EXPECT_EQ(wiped, (std::vector<std::string>{".KRZZ9999.TMP", ".krabc123.tmp"}));
  std::array<char, 16> content{};
  EXPECT_EQ(::pread(left_fd, content.data(), content.size(), 0), 11);
  EXPECT_EQ(std::string(content.data(), 11), std::string(11, '\0'));
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{".krabc12.tmp", ".krdir000.tmp", ".krheld00.tmp",
                                      ".krlink00.tmp", "keys.csv", "krabc123.tmp", "target.csv"}));
  EXPECT_EQ(Slurp(target), "keep");
  EXPECT_EQ(Slurp(held), "a live save");
  ::close(left_fd);
  ::close(held_fd);

  const std::vector<std::string> lines = SaveWarnings(saved);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("此文件夹中有之前中断的保存留下的临时文件，已擦除并删除: ", 0), 0u);
  EXPECT_NE(lines[0].find(".krabc123.tmp"), std::string::npos);
}

TEST(SaveWarningsTest, OneLinePerWarningOfTheSave) {
  const std::string unprotected =
      "此存储介质无法保护文件权限，其他用户可能读取该文件；请移至受保护的存储位置，或用后删除。";
  const std::string not_flushed =
      "文件已保存，但未能确认其已写入存储介质（Input/output error (os error "
      "5)）；请先安全弹出存储介质再拔出。";
  struct Case {
    const char* what;
    SaveResult result;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"private and flushed", {"", false, "", {}}, {}},
      {"unprotected", {"", true, "", {}}, {unprotected}},
      {"folder not flushed", {"", false, "Input/output error (os error 5)", {}}, {not_flushed}},
      {"unprotected and folder not flushed",
       {"", true, "Input/output error (os error 5)", {}},
       {unprotected, not_flushed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SaveWarnings(c.result), c.lines);
  }
}

// --- Saves whose content is handed over in pieces.

// The sealed save's chunk (64 KiB): the pieces and sizes below fall on both
// sides of its boundaries.
constexpr std::size_t kSealChunk = std::size_t{64} * 1024;

// Piece sizes that cut a content anywhere, mostly off the multiples of 64:
// empty, short, a byte either side of the sealed save's chunk, and longer.
constexpr std::size_t kPieceSizes[] = {
    0, 1, 7, 63, 64, 65, 1000, 4097, kSealChunk - 1, kSealChunk + 1, 200003};

// `size` bytes of every value, zeros included, from the sequence of `seed`:
// a byte sealed or unsealed at a wrong offset shows.
std::string Content(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// A producer that hands `content` (which outlives it) to the sink in pieces
// of kPieceSizes in turn, and stops with false when the sink reports a failed
// write. Counts its calls in `*calls` unless null.
ContentProducer InPieces(const std::string& content, int* calls) {
  return [&content, calls](const ContentSink& sink) {
    if (calls != nullptr) ++*calls;
    std::size_t at = 0;
    for (std::size_t i = 0; at < content.size(); ++i) {
      const std::size_t n = std::min(kPieceSizes[i % std::size(kPieceSizes)], content.size() - at);
      if (!sink(std::string_view(content).substr(at, n))) return false;
      at += n;
    }
    return true;
  };
}

// In `dir` (empty), for contents of sizes around the sealed save's chunk and
// of a few MB: the streamed save of a new file and the streamed replacement
// give the very bytes produced, as the whole-content save does, with the same
// warning, and leave no other file. Leaves `dir` empty.
void ExpectStreamedSavesGiveTheProducedBytes(const fs::path& dir) {
  const std::size_t sizes[] = {0,      1, 63, 64, 65, kSealChunk - 1, kSealChunk, kSealChunk + 1,
                               3000017};
  for (const std::size_t size : sizes) {
    SCOPED_TRACE("content of " + std::to_string(size) + " bytes");
    const std::string content = Content(size, static_cast<std::uint32_t>(size));
    const std::string replacement = Content(size + 11, static_cast<std::uint32_t>(size) + 1);
    const fs::path whole = dir / "whole.csv";
    const SaveResult saved_whole = WriteWholeFile(whole, content);
    ASSERT_EQ(saved_whole.cause, "");
    const std::string whole_bytes = ReadFile(whole);
    fs::remove(whole);  // room on a small medium

    const fs::path path = dir / "streamed.csv";
    int calls = 0;
    const SaveResult saved = WriteNewFileFrom(path, InPieces(content, &calls));
    ASSERT_EQ(saved.cause, "");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(saved.unprotected, saved_whole.unprotected);
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.size(), content.size());
    EXPECT_TRUE(bytes == content) << "the saved bytes differ from the produced ones";
    EXPECT_TRUE(bytes == whole_bytes) << "the streamed and the whole-content saves differ";
    EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"streamed.csv"});

    const SaveResult replaced = WriteWholeFileFrom(path, InPieces(replacement, &calls));
    ASSERT_EQ(replaced.cause, "");
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(ReadFile(path) == replacement) << "the replaced file differs from the produced one";
    EXPECT_EQ(EntriesOf(dir), std::vector<std::string>{"streamed.csv"});
    if (!saved.unprotected) {
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    fs::remove(path);
  }
}

// Lowers the process's file size limit (soft, so it can be raised back) with
// SIGXFSZ ignored, so that a write past it fails with EFBIG; restores both.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit lowered{bytes, old_.rlim_max};
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
};

// In `dir` (empty): a streamed save that its producer abandons, whose writes
// fail (past a file size limit), whose producer throws, or that would replace
// with WriteNewFileFrom leaves the path as it was (absent, or the old file)
// and no temporary, with the write's own cause when a write failed. Leaves
// `dir` empty.
void ExpectFailedStreamedSavesLeaveThePathAsItWas(const fs::path& dir) {
  enum class Producer {
    kAbandonsAfterPieces,  // some full chunks and a part of one, then false
    kAbandonsAtOnce,
    kStopsAtTheFailedWrite,      // under the size limit
    kGoesOnAfterTheFailedWrite,  // under the size limit, ignores the sink, returns true
    kThrowsAfterPieces,
    kWhole,  // the whole content: only refused for the name
  };
  constexpr rlim_t kLimit = 1 << 20;
  const std::string content = Content(3 * kSealChunk + 100, 7);
  const std::string large = Content(2 * kLimit, 8);
  struct Case {
    const char* what;
    Producer producer;
    bool replace;  // WriteWholeFileFrom, else WriteNewFileFrom
    bool existed;  // an old file at the path
    std::string cause;
  };
  const std::string abandoned = kSaveAbandoned;
  const std::string too_large = "File too large (os error 27)";
  const std::string thrown;  // no result: the exception reaches the caller
  const Case cases[] = {
      {"abandoned after some pieces", Producer::kAbandonsAfterPieces, true, false, abandoned},
      {"abandoned after some pieces", Producer::kAbandonsAfterPieces, true, true, abandoned},
      {"abandoned before any piece", Producer::kAbandonsAtOnce, true, false, abandoned},
      {"abandoned before any piece", Producer::kAbandonsAtOnce, true, true, abandoned},
      {"a write fails, the producer stops", Producer::kStopsAtTheFailedWrite, true, false,
       too_large},
      {"a write fails, the producer stops", Producer::kStopsAtTheFailedWrite, true, true,
       too_large},
      {"a write fails, the producer goes on and returns true", Producer::kGoesOnAfterTheFailedWrite,
       true, false, too_large},
      {"a write fails, the producer goes on and returns true", Producer::kGoesOnAfterTheFailedWrite,
       true, true, too_large},
      {"the producer throws", Producer::kThrowsAfterPieces, true, false, thrown},
      {"the producer throws", Producer::kThrowsAfterPieces, true, true, thrown},
      {"a new file, abandoned", Producer::kAbandonsAfterPieces, false, false, abandoned},
      {"a new file, a write fails", Producer::kStopsAtTheFailedWrite, false, false, too_large},
      {"a new file, the producer throws", Producer::kThrowsAfterPieces, false, false, thrown},
      {"a new file, the name is taken", Producer::kWhole, false, true, "File exists (os error 17)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.existed ? ", over an old file" : ", no file before"));
    const fs::path path = dir / "keys.csv";
    if (c.existed) std::ofstream(path, std::ios::binary) << "old";
    const std::vector<std::string> before = EntriesOf(dir);
    int calls = 0;
    bool refused_once = false;    // the sink answered false
    bool accepted_after = false;  // and then true again
    const ContentProducer produce = [&](const ContentSink& sink) {
      ++calls;
      switch (c.producer) {
        case Producer::kAbandonsAfterPieces:
          (void)InPieces(content, nullptr)(sink);
          return false;
        case Producer::kAbandonsAtOnce:
          return false;
        case Producer::kStopsAtTheFailedWrite:
        case Producer::kGoesOnAfterTheFailedWrite:
          for (std::size_t at = 0; at < large.size(); at += 4097) {
            const bool ok = sink(std::string_view(large).substr(at, 4097));
            accepted_after = accepted_after || (refused_once && ok);
            refused_once = refused_once || !ok;
            if (!ok && c.producer == Producer::kStopsAtTheFailedWrite) return false;
          }
          return true;
        case Producer::kThrowsAfterPieces:
          (void)InPieces(content, nullptr)(sink);
          throw std::runtime_error("producer failed");
        case Producer::kWhole:
          return sink(content);
      }
      return true;
    };
    const bool limited = c.producer == Producer::kStopsAtTheFailedWrite ||
                         c.producer == Producer::kGoesOnAfterTheFailedWrite;
    if (c.producer == Producer::kThrowsAfterPieces) {
      EXPECT_THROW(c.replace ? WriteWholeFileFrom(path, produce) : WriteNewFileFrom(path, produce),
                   std::runtime_error);
    } else {
      SaveResult saved;
      {
        std::optional<FileSizeLimit> limit;
        if (limited) limit.emplace(kLimit);
        saved = c.replace ? WriteWholeFileFrom(path, produce) : WriteNewFileFrom(path, produce);
      }
      EXPECT_EQ(saved.cause, c.cause);
    }
    EXPECT_EQ(calls, c.producer == Producer::kWhole ? 0 : 1);
    if (limited) {
      EXPECT_TRUE(refused_once) << "the sink never reported the failed write";
      EXPECT_FALSE(accepted_after) << "the sink took pieces again after a failed write";
    }
    EXPECT_EQ(EntriesOf(dir), before) << "a temporary or a partial file was left";
    if (c.existed) {
      EXPECT_EQ(ReadFile(path), "old");
    }
    fs::remove(path);
  }
}

// Line `i` of a large content made as it is saved: its number, then letters.
std::string Line(std::size_t i) {
  return std::to_string(i) + "," + std::string(89, static_cast<char>('a' + i % 26)) + "\n";
}

// Saves `lines` lines (Line), each made as it is handed over and dropped, at
// `path` through WriteWholeFileFrom; checks the file line by line and returns
// how far the process's peak resident memory rose during the save.
std::size_t PeakRiseOfAStreamedSave(const fs::path& path, std::size_t lines) {
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here, where allowed
  const std::size_t before = testing::PeakResidentBytes();
  const SaveResult saved = WriteWholeFileFrom(path, [lines](const ContentSink& sink) {
    for (std::size_t i = 0; i < lines; ++i) {
      if (!sink(Line(i))) return false;
    }
    return true;
  });
  const std::size_t after = testing::PeakResidentBytes();
  EXPECT_EQ(saved.cause, "");
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::size_t read = 0;
  while (std::getline(in, line)) {
    if (line + "\n" != Line(read)) {
      ADD_FAILURE() << "line " << read << " differs";
      break;
    }
    ++read;
  }
  EXPECT_EQ(read, lines);
  fs::remove(path);
  return after > before ? after - before : 0;
}

// A content held whole would raise the peak by its size; a streamed save
// holds a piece and its chunk buffers (measured: about 0.1 MB on tmpfs and
// ext4, 0.5 MB on vfat, for 50 MB).
constexpr std::size_t kStreamedSavePeakRiseLimit = std::size_t{2} << 20;

// Under AddressSanitizer every freed piece waits in its quarantine, so the
// peak measures the sanitizer: the content is checked, the rise is not.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakIsTheSaves = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakIsTheSaves = false;
#else
constexpr bool kPeakIsTheSaves = true;
#endif
#else
constexpr bool kPeakIsTheSaves = true;
#endif

TEST_F(FileIoTest, StreamedSaveOf50MbHoldsOnlyAPieceAtATime) {
  constexpr std::size_t kLines = 500000;  // 50 MB: a signed batch of 100,000 transactions
  const std::size_t rise = PeakRiseOfAStreamedSave(dir_ / "batch.jsonl", kLines);
  if (kPeakIsTheSaves) {
    EXPECT_LT(rise, kStreamedSavePeakRiseLimit);
  }
}

TEST_F(FileIoTest, StreamedSavesGiveTheProducedBytesAsTheWholeContentSaveDoes) {
  ExpectStreamedSavesGiveTheProducedBytes(dir_);
}

TEST_F(FileIoTest, FailedOrAbandonedStreamedSavesLeaveThePathAsItWasAndNoTemporary) {
  ExpectFailedStreamedSavesLeaveThePathAsItWas(dir_);
}

// The folder of the vfat mount that ctest's shell_export_on_vfat gives, or
// nullptr elsewhere.
const char* VfatFolder() { return std::getenv("KESTRUNE_TEST_VFAT_FOLDER"); }

// Run by ctest's shell_export_on_vfat inside a mounted vfat image (no
// unnamed files: the sealed temporary and the clear write over it); skipped
// elsewhere.
TEST(StreamedSaveTest, OnAMediumWithoutModesTheSavedBytesAreTheProducedOnes) {
  if (VfatFolder() == nullptr) GTEST_SKIP() << "runs inside a vfat mount (shell_export_on_vfat)";
  ASSERT_EQ(EntriesOf(VfatFolder()), std::vector<std::string>{});
  ExpectStreamedSavesGiveTheProducedBytes(VfatFolder());
}

TEST(StreamedSaveTest, OnAMediumWithoutModesASaveHoldsOnlyAPieceAtATime) {
  if (VfatFolder() == nullptr) GTEST_SKIP() << "runs inside a vfat mount (shell_export_on_vfat)";
  constexpr std::size_t kLines = 60000;  // 5.6 MB, room on the 8 MB medium
  const std::size_t rise = PeakRiseOfAStreamedSave(fs::path(VfatFolder()) / "batch.jsonl", kLines);
  if (kPeakIsTheSaves) {
    EXPECT_LT(rise, kStreamedSavePeakRiseLimit);
  }
}

TEST(StreamedSaveTest, OnAMediumWithoutModesAFailedSaveLeavesThePathAsItWas) {
  if (VfatFolder() == nullptr) GTEST_SKIP() << "runs inside a vfat mount (shell_export_on_vfat)";
  ASSERT_EQ(EntriesOf(VfatFolder()), std::vector<std::string>{});
  ExpectFailedStreamedSavesLeaveThePathAsItWas(VfatFolder());
}

TEST_F(FileIoTest, ReadingRefusesSpecialFilesAtOnce) {
  const std::string fifo = (dir_ / "wallet.csv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string cause;
  };
  // Reading /dev/null would give an empty text at once, so only a check of the file type tells it
  // from an empty file.
  const Case cases[] = {
      {fifo, "not a regular file"},  // no writer: a blocking open would wait forever
      {"/dev/null", "not a regular file"},
      {dir_.string(), "Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto read = ReadWholeFileUtf8(c.path);
    // The std::string alternative carries the failure's cause; a file that was read would hold the
    // other one and stop the test here.
    ASSERT_TRUE(std::holds_alternative<std::string>(read));
    EXPECT_EQ(std::get<std::string>(read), c.cause);
  }
}

}  // namespace
}  // namespace kestrune::shell
