// Runs the page's command calls one at a time, in arrival order, on the main
// loop; a command's off-thread work runs on a worker thread while the loop
// keeps running (the window repaints and answers the desktop), and the queue
// waits for it before the next call starts.
#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <optional>
#include <thread>

#include "commands/commands.h"

namespace kestrune::shell {

// The worker thread's name, as the system shows it (at most 15 bytes).
inline constexpr const char* kWorkerThreadName = "command-work";

class CommandQueue {
 public:
  // Called once with a call's answer, on the main loop's thread.
  using Responder = std::function<void(const Answer&)>;

  // Runs calls on the thread-default main context of the calling thread (the
  // main loop's). `env` must outlive the queue.
  explicit CommandQueue(const CommandEnv& env);
  // Waits for work in progress, like Close.
  ~CommandQueue();
  CommandQueue(const CommandQueue&) = delete;
  CommandQueue& operator=(const CommandQueue&) = delete;

  // Queues one call: `message` as HandleCommandMessage takes it. The call runs
  // from the main loop after the calls queued before it have been answered,
  // and `respond` gets its answer there.
  void Push(SecureString message, Responder respond);

  // For the end of the application, after the main loop has stopped: waits
  // until work in progress returns, then drops (wiping) its answer and every
  // queued call without answering. Later pushes are dropped too.
  void Close();

 private:
  struct Call {
    SecureString message;
    Responder respond;
  };

  static gboolean DrainSource(gpointer self);
  static gboolean WorkDoneSource(gpointer self);
  // Attaches an idle source that calls `callback` with this queue; returns it, referenced.
  GSource* AttachIdle(GSourceFunc callback);
  static void DropSource(GSource*& source);
  void ScheduleDrain();
  void Drain();
  // Runs `work` on the worker; when it returns nothing, `then` runs on the
  // main loop next (see WorkThenMain).
  void StartWork(std::function<std::optional<Answer>()> work,
                 std::function<std::variant<Answer, OffThreadWork>()> then, Responder respond);
  void FinishWork();

  const CommandEnv& env_;
  GMainContext* context_;  // owned reference
  std::deque<Call> queue_;
  bool draining_ = false;  // a call's main-thread part is running (maybe a nested loop)
  bool closed_ = false;
  // Pending idle sources (owned references), removed when the queue closes.
  GSource* drain_source_ = nullptr;
  GSource* done_source_ = nullptr;  // attached by the worker, last thing it does
  // The call whose work runs on `worker_`; set while the worker lives and
  // while its main-thread part that follows runs.
  std::optional<Responder> working_;
  std::function<std::variant<Answer, OffThreadWork>()> then_;
  std::thread worker_;
  // Written by the worker before it signals the main loop; read after joining it.
  std::optional<Answer> work_answer_;
};

}  // namespace kestrune::shell
