// The command queue on a real GLib main loop, with a core double whose
// Recover blocks until the test lets it go.
#include "queue/command_queue.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "common/key_file.h"
#include "fake_core.h"

namespace kestrune::shell {
namespace {

using testing::FakeCore;

class NoDialogs final : public FileDialogs {
 public:
  std::optional<std::string> ChooseFileToOpen(const OpenDialog&) override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const SaveDialog&) override { return std::nullopt; }
};

const char* const kRecover =
    R"({"cmd":"recover_private_key","args":{"shard1":"a","shard2":"b","shard3":"c","keyFile":"k"}})";
const char* const kVersion = R"({"cmd":"version","args":{}})";

class CommandQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeCore::Reset();
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    loop_ = g_main_loop_new(context_, FALSE);
    // The core blocks until released (or, should the loop be stuck behind
    // it, for a while) and notes where and when it ran.
    FakeCore::on_recover = [this] {
      core_threads_.push_back(std::this_thread::get_id());
      answers_at_core_entry_.push_back(answers_.size());
      in_core_ = true;
      released_.wait_for(std::chrono::seconds(10));
      in_core_ = false;
    };
  }
  void TearDown() override {
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  // Adds a source to the test's context that calls `tick` every `ms` until it returns false.
  guint Every(guint ms, std::function<bool()> tick) {
    GSource* source = g_timeout_source_new(ms);
    auto* fn = new std::function<bool()>(std::move(tick));
    g_source_set_callback(
        source, [](gpointer f) -> gboolean { return (*static_cast<std::function<bool()>*>(f))(); },
        fn, [](gpointer f) { delete static_cast<std::function<bool()>*>(f); });
    const guint id = g_source_attach(source, context_);
    g_source_unref(source);
    return id;
  }

  CommandQueue::Responder Record(const std::string& name) {
    return [this, name](const Answer& answer) {
      answers_.push_back(name + (answer.ok ? ":ok" : ":failed"));
    };
  }

  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  NoDialogs dialogs_;
  CoreBridge core_{FakeCore::Api()};
  CommandEnv env_{.core = core_, .dialogs = dialogs_, .machine_online = [] { return false; }};
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::atomic<bool> in_core_ = false;
  std::vector<std::thread::id> core_threads_;       // written by the core, read after it returns
  std::vector<std::size_t> answers_at_core_entry_;  // likewise
  std::vector<std::string> answers_;                // main loop only
};

TEST_F(CommandQueueTest, CallsSentTogetherAreAnsweredInOrderOneAtATimeWhileTheCoreRunsOffTheLoop) {
  CommandQueue queue(env_);
  queue.Push(SecureString(kRecover), Record("recover"));
  queue.Push(SecureString(kVersion), Record("version"));
  queue.Push(SecureString(kRecover), Record("recover again"));

  // The loop keeps turning while the core is busy; later calls wait for it.
  int turns_in_core = 0;
  bool waited_in_order = true;
  Every(5, [&] {
    if (!in_core_ || answers_at_core_entry_.size() != 1) return true;
    waited_in_order = waited_in_order && answers_.empty();
    if (++turns_in_core == 20) release_.set_value();
    return turns_in_core < 20;
  });
  Every(5, [&] {
    if (answers_.size() == 3) g_main_loop_quit(loop_);
    return answers_.size() < 3;
  });
  const guint limit = Every(20000, [&] {
    ADD_FAILURE() << "the calls were not all answered";
    g_main_loop_quit(loop_);
    return false;
  });
  g_main_loop_run(loop_);
  g_source_destroy(g_main_context_find_source_by_id(context_, limit));

  EXPECT_EQ(turns_in_core, 20) << "the main loop stalled while the core worked";
  EXPECT_TRUE(waited_in_order) << "a call was answered while the core worked";
  EXPECT_EQ(answers_, (std::vector<std::string>{"recover:ok", "version:ok", "recover again:ok"}));
  EXPECT_EQ(answers_at_core_entry_, (std::vector<std::size_t>{0, 2}))
      << "the second recovery started before the calls ahead of it were answered";
  ASSERT_EQ(core_threads_.size(), 2u);
  for (const auto& id : core_threads_) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(CommandQueueTest, ClosingDuringARunWaitsForTheCoreAndAnswersNothing) {
  CommandQueue queue(env_);
  queue.Push(SecureString(kRecover), Record("recover"));
  queue.Push(SecureString(kVersion), Record("version"));
  while (!in_core_) {
    g_main_context_iteration(context_, FALSE);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  std::thread releaser([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    release_.set_value();
  });
  queue.Close();  // the main loop has stopped: the window is gone
  releaser.join();
  EXPECT_FALSE(in_core_) << "Close returned before the core did";
  queue.Push(SecureString(kVersion), Record("after close"));
  while (g_main_context_iteration(context_, FALSE)) {
  }
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(FakeCore::recover_calls.size(), 1u);
}

// Answers the save dialog with `path` and notes the thread it was shown on.
class SaveDialogOnThread final : public FileDialogs {
 public:
  explicit SaveDialogOnThread(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> ChooseFileToOpen(const OpenDialog&) override { return std::nullopt; }
  std::optional<std::string> ChooseFileToSave(const SaveDialog&) override {
    shown_on.push_back(std::this_thread::get_id());
    return path_;
  }
  std::vector<std::thread::id> shown_on;

 private:
  std::string path_;
};

// A command in two parts: the core off the loop, then the dialog back on the
// main thread, then the encryption off it again; a call behind it waits for
// the whole of it.
TEST_F(CommandQueueTest, AWorkThenDialogCommandShowsItsDialogOnTheMainThread) {
  release_.set_value();  // the core answers at once
  FakeCore::recover_answer = std::string(R"({"data":"Wallet,Chain,Address,Sk\nw,tron,T1,k1\n)") +
                             std::string(kSkCsvTip) + R"(\n","log_msg":"","msg":"","ok":true})";
  char folder[] = "/tmp/kestrune-queue-test.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string path = std::string(folder) + "/keys.age";
  SaveDialogOnThread dialogs(path);
  const CommandEnv env{.core = core_, .dialogs = dialogs, .machine_online = [] { return false; }};
  CommandQueue queue(env);
  queue.Push(
      SecureString(R"({"cmd":"save_encrypted_private_key","args":{"shard1":"a","shard2":"b",)"
                   R"("shard3":"c","keyFile":"k","passphrase":"twelve chars"}})"),
      Record("save"));
  queue.Push(SecureString(kVersion), Record("version"));
  Every(5, [&] {
    if (answers_.size() == 2) g_main_loop_quit(loop_);
    return answers_.size() < 2;
  });
  const guint limit = Every(60000, [&] {
    ADD_FAILURE() << "the calls were not all answered";
    g_main_loop_quit(loop_);
    return false;
  });
  g_main_loop_run(loop_);
  g_source_destroy(g_main_context_find_source_by_id(context_, limit));

  EXPECT_EQ(answers_, (std::vector<std::string>{"save:ok", "version:ok"}));
  ASSERT_EQ(core_threads_.size(), 1u);
  EXPECT_NE(core_threads_[0], std::this_thread::get_id());
  EXPECT_EQ(dialogs.shown_on, (std::vector<std::thread::id>{std::this_thread::get_id()}));
  EXPECT_EQ(unlink(path.c_str()), 0) << "the file was not saved";
  rmdir(folder);
}

}  // namespace
}  // namespace kestrune::shell
