// A stand-in for the core's two C functions: scripted answers, recorded calls.
#pragma once

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bridge/core_bridge.h"

namespace kestrune::shell::testing {

struct FakeCore {
  // What the next calls return: nullopt makes the function return null.
  static inline std::optional<std::string> recover_answer;
  static inline std::optional<std::string> version_answer;
  // The arguments of each Recover call, as received.
  static inline std::vector<std::vector<std::string>> recover_calls;
  // When set, runs inside each Recover call before it answers (e.g. to block it).
  static inline std::function<void()> on_recover;

  static void Reset() {
    recover_answer = R"({"data":"","log_msg":"","msg":"","ok":true})";
    version_answer = "v0.0.0-test";
    recover_calls.clear();
    on_recover = nullptr;
  }

  static char* Recover(const char* s1, const char* s2, const char* s3, const char* csv) {
    recover_calls.push_back({s1, s2, s3, csv});
    if (on_recover) on_recover();
    return Copy(recover_answer);
  }
  static char* Version() { return Copy(version_answer); }

  static CoreApi Api() { return CoreApi{&FakeCore::Recover, &FakeCore::Version}; }

 private:
  // The core hands over malloc'd buffers; so does the double.
  static char* Copy(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    char* buf = static_cast<char*>(std::malloc(text->size() + 1));
    std::memcpy(buf, text->data(), text->size());
    buf[text->size()] = '\0';
    return buf;
  }
};

}  // namespace kestrune::shell::testing
