// Fuzzes Recover as a whole: three fixed valid mnemonics and a fuzzed wallet
// data file. Every answer must be a well-formed envelope.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string csv(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
  char* env = Recover(kShares[0], kShares[1], kShares[2], csv.c_str());
  if (env == nullptr) std::abort();
  const std::size_t n = std::strlen(env);
  if (n < 2 || env[0] != '{' || env[n - 1] != '}' || std::strncmp(env, "{\"data\":", 8) != 0) {
    std::abort();
  }
  std::free(env);
  return 0;
}
