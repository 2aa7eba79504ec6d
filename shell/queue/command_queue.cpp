#include "queue/command_queue.h"

#include <pthread.h>

#include <utility>

namespace kestrune::shell {

CommandQueue::CommandQueue(const CommandEnv& env)
    : env_(env), context_(g_main_context_ref_thread_default()) {}

CommandQueue::~CommandQueue() {
  Close();
  g_main_context_unref(context_);
}

void CommandQueue::Push(SecureString message, Responder respond) {
  if (closed_) return;
  queue_.push_back(Call{std::move(message), std::move(respond)});
  ScheduleDrain();
}

void CommandQueue::Close() {
  closed_ = true;
  if (worker_.joinable()) worker_.join();
  DropSource(drain_source_);
  DropSource(done_source_);
  working_.reset();
  then_ = nullptr;
  work_answer_.reset();
  queue_.clear();
}

GSource* CommandQueue::AttachIdle(GSourceFunc callback) {
  GSource* source = g_idle_source_new();
  g_source_set_callback(source, callback, this, nullptr);
  g_source_attach(source, context_);
  return source;
}

void CommandQueue::DropSource(GSource*& source) {
  if (source == nullptr) return;
  g_source_destroy(source);
  g_source_unref(source);
  source = nullptr;
}

// Calls run from an idle source, outside whatever dispatch delivered them.
void CommandQueue::ScheduleDrain() {
  if (drain_source_ == nullptr) drain_source_ = AttachIdle(DrainSource);
}

gboolean CommandQueue::DrainSource(gpointer self) {
  auto* queue = static_cast<CommandQueue*>(self);
  DropSource(queue->drain_source_);
  queue->Drain();
  return G_SOURCE_REMOVE;
}

// Runs queued calls in order until one hands work to the worker. A call may
// run a nested main loop (a modal dialog) in which further calls arrive and
// schedule a drain: that drain returns at once, and they run after it.
void CommandQueue::Drain() {
  if (draining_ || working_ || closed_) return;
  draining_ = true;
  while (!queue_.empty() && !closed_) {
    Call call = std::move(queue_.front());
    queue_.pop_front();
    CommandStep step = PrepareCommandMessage(call.message, env_);
    if (auto* work = std::get_if<OffThreadWork>(&step)) {
      StartWork([w = std::move(*work)] { return std::optional<Answer>(w()); }, nullptr,
                std::move(call.respond));
      break;
    }
    if (auto* parts = std::get_if<WorkThenMain>(&step)) {
      StartWork(std::move(parts->work), std::move(parts->then), std::move(call.respond));
      break;
    }
    call.respond(std::get<Answer>(step));
  }
  draining_ = false;
}

void CommandQueue::StartWork(std::function<std::optional<Answer>()> work,
                             std::function<std::variant<Answer, OffThreadWork>()> then,
                             Responder respond) {
  working_ = std::move(respond);
  then_ = std::move(then);
  worker_ = std::thread([this, work = std::move(work)] {
    pthread_setname_np(pthread_self(), kWorkerThreadName);
    work_answer_ = work();
    done_source_ = AttachIdle(WorkDoneSource);
  });
}

gboolean CommandQueue::WorkDoneSource(gpointer self) {
  static_cast<CommandQueue*>(self)->FinishWork();
  return G_SOURCE_REMOVE;
}

void CommandQueue::FinishWork() {
  if (!worker_.joinable()) return;  // closed meanwhile
  worker_.join();
  DropSource(done_source_);
  std::optional<Answer> answer = std::move(work_answer_);
  work_answer_.reset();
  auto then = std::move(then_);
  then_ = nullptr;
  if (!answer && then) {
    // The main-thread part (maybe a modal dialog with a nested loop); working_
    // stays set, so calls that arrive meanwhile wait.
    auto next = then();
    if (closed_) return;
    if (auto* more = std::get_if<OffThreadWork>(&next)) {
      StartWork([w = std::move(*more)] { return std::optional<Answer>(w()); }, nullptr,
                std::move(*working_));
      return;
    }
    answer = std::move(std::get<Answer>(next));
  }
  Responder respond = std::move(*working_);
  working_.reset();
  respond(*answer);
  Drain();
}

}  // namespace kestrune::shell
