// Fuzzes Recover as a whole: three fixed valid mnemonics and a fuzzed wallet
// data file. Every answer must be a well-formed envelope: a JSON object of
// data, log_msg, msg and ok in that order, valid UTF-8, no data on failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "kestrune_core.h"

namespace {
// A test wallet's mnemonics (test data, not a real wallet).
constexpr const char* kShares[3] = {
    "push submit float arrive mask pigeon alarm penalty rack account fringe reason egg poet "
    "trophy antenna valley suit source nature yard napkin best chair",
    "horse network inside trust furnace tobacco place crunch mammal loud blush brief main risk "
    "brisk sugar kingdom grab gap fringe wonder close bar hair",
    "afford genius sponsor undo front brick burst end they juice loan loyal cement lunch "
    "squeeze novel rule spot father vacuum adapt twin great since"};

bool WellFormed(const char* env) {
  if (std::strncmp(env, "{\"data\":", 8) != 0) return false;
  // The parser rejects invalid UTF-8, so this also checks the escaping.
  const auto j = nlohmann::json::parse(env, nullptr, false);
  if (j.is_discarded() || !j.is_object() || j.size() != 4) return false;
  const auto s = [&](const char* k) { return j.contains(k) && j[k].is_string(); };
  if (!s("data") || !s("log_msg") || !s("msg") || !j.contains("ok") || !j["ok"].is_boolean()) {
    return false;
  }
  const bool ok = j["ok"].get<bool>();
  const bool noData = j["data"].get_ref<const std::string&>().empty();
  const bool noMsg = j["msg"].get_ref<const std::string&>().empty();
  return ok ? !noData && noMsg : noData && !noMsg;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string csv(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  char* env = Recover(kShares[0], kShares[1], kShares[2], csv.c_str());
  if (env == nullptr || !WellFormed(env)) std::abort();
  std::free(env);
  return 0;
}
