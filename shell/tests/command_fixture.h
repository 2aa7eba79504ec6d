// The fixture of the command tests: commands called through the dispatcher
// as the page calls them, the core replaced by FakeCore, the file dialogs by
// a double of the test's choosing, and a fresh temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "commands/commands.h"
#include "fake_core.h"

namespace kestrune::shell::testing {

// Dialogs: a FileDialogs double, default-constructible.
template <class Dialogs>
class CommandFixture : public ::testing::Test {
 protected:
  using json = nlohmann::ordered_json;

  void SetUp() override {
    FakeCore::Reset();
    dir_ = std::filesystem::temp_directory_path() /
           ("kestrune-shell-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Calls a command the way the page-side wrapper does.
  Answer Call(const std::string& name, const json& args = json::object()) {
    const json message = {{"cmd", name}, {"args", args}};
    return HandleCommandMessage(message.dump(), env_);
  }

  std::filesystem::path dir_;
  Dialogs dialogs_;
  CoreBridge core_{FakeCore::Api()};
  CommandEnv env_{.core = core_, .dialogs = dialogs_, .machine_online = [] { return false; }};
};

}  // namespace kestrune::shell::testing
