#include "cli/tty_prompt.h"

#include <signal.h>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace kestrune::cli {
namespace {

// What the signal handlers need while a hidden prompt is up: the terminal
// settings to put back, the ones that hide the input, and the prompt.
struct termios g_saved;
struct termios g_hidden_mode;
const char* g_prompt = nullptr;
std::size_t g_prompt_size = 0;
volatile sig_atomic_t g_hidden = 0;
// Counts the times the prompt was shown again after a stop; what was typed
// before it is dropped.
volatile sig_atomic_t g_reprompts = 0;

constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(STDERR_FILENO, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Sets the terminal and the flag the handlers read as one step, which no
// handler of ours can interrupt.
void SetHidden(bool hidden) {
  sigset_t set, old;
  sigemptyset(&set);
  for (int sig : kEndingSignals) sigaddset(&set, sig);
  sigaddset(&set, SIGTSTP);
  sigaddset(&set, SIGCONT);
  sigprocmask(SIG_BLOCK, &set, &old);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, hidden ? &g_hidden_mode : &g_saved);
  g_hidden = hidden ? 1 : 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Ctrl-C, Ctrl-\, TERM and HUP: echo comes back, then the signal ends the
// process with its default action (a core file only where the process
// allows one).
void RestoreAndDie(int sig) {
  if (g_hidden) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
  signal(sig, SIG_DFL);
  raise(sig);
  Unblock(sig);
}

// Ctrl-Z: echo comes back, then the process stops as it would by default.
void RestoreAndStop(int sig) {
  const int saved_errno = errno;
  if (g_hidden) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  struct sigaction ours = {};
  sigaction(sig, &dfl, &ours);
  raise(sig);
  Unblock(sig);  // stops here until SIGCONT
  sigaction(sig, &ours, nullptr);
  // The kernel drops the stop in an orphaned process group; then no SIGCONT
  // comes, and echo must not stay on.
  if (g_hidden) tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_hidden_mode);
  errno = saved_errno;
}

// SIGCONT (fg): the shell may have put its own settings back, so echo goes
// off again, and the prompt is shown again.
void HideAgain(int) {
  const int saved_errno = errno;
  if (g_hidden) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_hidden_mode);
    WriteAll(g_prompt, g_prompt_size);
    g_reprompts = g_reprompts + 1;
  }
  errno = saved_errno;
}

// Installs the handlers for one prompt and puts the earlier ones back at its end.
class PromptSignals {
 public:
  PromptSignals() {
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      Install(kEndingSignals[i], RestoreAndDie, &old_ending_[i]);
    }
    Install(SIGTSTP, RestoreAndStop, &old_stop_);
    Install(SIGCONT, HideAgain, &old_cont_);
  }
  ~PromptSignals() {
    sigaction(SIGCONT, &old_cont_, nullptr);
    sigaction(SIGTSTP, &old_stop_, nullptr);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
      sigaction(kEndingSignals[i], &old_ending_[i], nullptr);
    }
  }
  PromptSignals(const PromptSignals&) = delete;
  PromptSignals& operator=(const PromptSignals&) = delete;

 private:
  static void Install(int sig, void (*handler)(int), struct sigaction* old) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // No handler runs inside another: each sees the terminal as it left it.
    for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    sigaddset(&action.sa_mask, SIGCONT);
    action.sa_flags = SA_RESTART;
    sigaction(sig, &action, old);
  }

  std::array<struct sigaction, kEndingSignals.size()> old_ending_{};
  struct sigaction old_stop_ = {};
  struct sigaction old_cont_ = {};
};

}  // namespace

std::variant<SecureString, std::string> ReadHiddenLine(std::string_view prompt) {
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &g_saved) != 0) {
    return std::string("标准输入不是终端，无法输入助记词；请在终端中运行，或使用 --shares FILE");
  }
  g_hidden_mode = g_saved;
  g_hidden_mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  g_prompt = prompt.data();
  g_prompt_size = prompt.size();
  const PromptSignals signals;
  WriteAll(prompt.data(), prompt.size());
  SetHidden(true);

  SecureString line;
  sig_atomic_t reprompts = g_reprompts;
  bool ended = false;
  char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = true;
      break;
    }
    if (reprompts != g_reprompts) {
      // Typed before the prompt was shown again: the line starts over.
      sodium_memzero(line.data(), line.size());
      line.clear();
      reprompts = g_reprompts;
    }
    if (c == '\n') break;
    line.push_back(c);
  }
  c = 0;
  SetHidden(false);
  WriteAll("\n", 1);
  if (ended && line.empty()) return std::string("输入已结束，未读到助记词");
  return line;
}

}  // namespace kestrune::cli
