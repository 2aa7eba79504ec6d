// The live system is known by its medium's folder: only a folder counts.
#include "commands/session_info.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace kestrune::shell {
namespace {

namespace fs = std::filesystem;

TEST(SessionInfoTest, OnlyAFolderAtTheMediumPathMeansALiveSystem) {
  const fs::path dir = fs::temp_directory_path() / ("kestrune-live-" + std::to_string(::getpid()));
  // A folder left by an earlier run with the same process id would make the symlink calls below
  // throw, since they do not replace an existing name.
  fs::remove_all(dir);
  fs::create_directories(dir / "medium");
  std::ofstream(dir / "file") << "not a folder";
  fs::create_directory_symlink(dir / "medium", dir / "link-to-folder");
  fs::create_symlink(dir / "missing", dir / "dangling");
  struct Case {
    const char* name;
    bool live;
  };
  // The link to a folder counts because the link is followed, while "dangling" exists only as a
  // link with no target. "file/medium" fails differently from "missing": its parent is a regular
  // file.
  const Case cases[] = {
      {"medium", true}, {"link-to-folder", true}, {"missing", false},
      {"file", false},  {"dangling", false},      {"file/medium", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsLiveSystem((dir / c.name).c_str()), c.live);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kestrune::shell
