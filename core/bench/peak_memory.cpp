/*
 * Measures the memory peak of one Recover by running it in a second process of the same program.
 * MeasurePeakInChild makes two pipes the child's standard input and output, writes the wallet text
 * and reads back one line of four numbers. RunPeakChild learns the text's length from its
 * argument, reads that much and only then calls Recover. The two must agree on the order of the
 * figures.
 */
#include "peak_memory.h"

#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "common/testing/peak_memory.h"
#include "kestrune_core.h"
#include "test_mnemonics.h"

extern char** environ;

namespace kestrune::bench {

namespace {

// A pipe may take only part of the data per write, so the rest is sent in further rounds.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  return out;
}

}  // namespace

int RunPeakChild(std::size_t textBytes) {
  const TestMnemonics mnemonics = LoadTestMnemonics();
  std::string text(textBytes, '\0');
  for (std::size_t got = 0; got < textBytes;) {
    const ssize_t n = read(0, text.data() + got, textBytes - got);
    if (n <= 0) return 3;
    got += static_cast<std::size_t>(n);
  }
  PeakFigures f;
  // Taken once the text is fully in memory, so that its size counts as present before Recover.
  f.beforeBytes = testing::PeakResidentBytes();
  char* envelope = Recover(mnemonics.texts[0].c_str(), mnemonics.texts[1].c_str(),
                           mnemonics.texts[2].c_str(), text.c_str());
  // Length and ending must be read before the wipe, which zeroes the whole text.
  f.envelopeBytes = std::strlen(envelope);
  f.ok = std::string_view(envelope).ends_with(",\"ok\":true}");
  sodium_memzero(envelope, f.envelopeBytes);
  std::free(envelope);
  f.peakBytes = testing::PeakResidentBytes();
  std::printf("%zu %zu %zu %d\n", f.peakBytes, f.beforeBytes, f.envelopeBytes, f.ok ? 1 : 0);
  return 0;
}

std::optional<PeakFigures> MeasurePeakInChild(std::string_view walletText) {
  int in[2], out[2];
  if (pipe(in) != 0) return std::nullopt;
  if (pipe(out) != 0) {
    close(in[0]);
    close(in[1]);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // Actions run in the order added, so the duplicates on 0 and 1 exist before the original
  // descriptors are closed.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);

  const std::string bytes = std::to_string(walletText.size());
  std::string exe = "/proc/self/exe", flag(kPeakChildFlag);
  char* argv[] = {exe.data(), flag.data(), const_cast<char*>(bytes.c_str()), nullptr};
  pid_t pid;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // ReadAll ends only when no write end of out is open, so the parent must drop its own copy.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    return std::nullopt;
  }
  // A child that dies early must not kill the parent with SIGPIPE.
  const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
  // The result can be ignored: a child that stopped before reading all the text exits with status
  // 3 or dies, and the status check below catches both.
  WriteAll(in[1], walletText);
  close(in[1]);
  std::signal(SIGPIPE, oldPipe);
  const std::string report = ReadAll(out[0]);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;

  PeakFigures f;
  int ok = 0;
  std::istringstream figures(report);
  if (!(figures >> f.peakBytes >> f.beforeBytes >> f.envelopeBytes >> ok)) return std::nullopt;
  f.ok = ok == 1;
  return f;
}

}  // namespace kestrune::bench
