#include "cli/tty_prompt.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace kestrune::cli {
namespace {

// The terminal settings to put back when a signal ends the program mid-line.
struct termios g_saved;
volatile sig_atomic_t g_hidden = 0;

void RestoreAndDie(int sig) {
  if (g_hidden) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
  signal(sig, SIG_DFL);
  raise(sig);
}

void WriteAll(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::variant<SecureString, std::string> ReadHiddenLine(std::string_view prompt) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0) {
    return std::string("标准输入不是终端，无法输入助记词；请在终端中运行，或使用 --shares FILE");
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, RestoreAndDie);
  struct termios hidden = g_saved;
  hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  WriteAll(prompt);
  g_hidden = 1;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);

  SecureString line;
  bool ended = false;
  char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    if (c == '\n') break;
    line.push_back(c);
  }
  c = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
  g_hidden = 0;
  WriteAll("\n");
  if (ended && line.empty()) return std::string("输入已结束，未读到助记词");
  return line;
}

}  // namespace kestrune::cli
