#include "commands/run_state.h"

#include "common/json_object.h"

namespace kestrune::shell {

void RecoveryRunState::Start() {
  done_ = 0;
  total_ = 0;
  stop_ = false;
  running_ = true;
}

void RecoveryRunState::End() { running_ = false; }

RunControl RecoveryRunState::Control() {
  RunControl control;
  control.progress = [this](std::size_t done, std::size_t total) {
    total_ = total;
    done_ = done;
  };
  control.cancel = &stop_;
  return control;
}

void RecoveryRunState::RequestStop() {
  if (running_) stop_ = true;
}

SecureString RecoveryRunState::ProgressJson() const {
  // done before total: the worker stores total first, so a fresh done never
  // meets a stale total.
  const bool running = running_.load();
  const std::size_t done = done_.load();
  const std::size_t total = total_.load();
  SecureString out;
  JsonObjectWriter object(out);
  object.Bool("running", running).Number("done", done).Number("total", total);
  object.Close();
  return out;
}

}  // namespace kestrune::shell
