// A stand-in for the window while it saves: a second thread replaces the file
// at argv[1] with argv[2] while the main thread, which blocks no signal,
// waits for it. The process id is written to the file argv[3] first, so that
// a test can signal the process in the middle of the save.
// Exit status: 0 saved, 1 save failed, 2 usage.
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "commands/file_io.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  std::ofstream(argv[3]) << ::getpid() << '\n';
  bool saved = false;
  std::thread saver(
      [&] { saved = kestrune::shell::WriteWholeFile(argv[1], argv[2]).cause.empty(); });
  saver.join();
  return saved ? 0 : 1;
}
