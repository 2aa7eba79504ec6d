// The core's C entry points. No C++ exception crosses this interface.
#include <exception>
#include <optional>
#include <string_view>

#include "derr/envelope.h"
#include "kestrune_core.h"

namespace {
constexpr std::string_view kVersion = "v0.1.3.1";
}

extern "C" char* Version(void) { return kestrune::derr::toCChar(kVersion); }

extern "C" char* Recover(const char* shard1, const char* shard2, const char* shard3,
                         const char* csv) {
  (void)shard1;
  (void)shard2;
  (void)shard3;
  (void)csv;
  // The recovery pipeline is wired in here once it exists.
  return kestrune::derr::resultToCChar("",
                                       kestrune::derr::ErrNew("recovery pipeline not built yet"));
}
