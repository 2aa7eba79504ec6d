// The live image's variable: only its exact value "1" marks the live session.
#include "commands/session_info.h"

#include <gtest/gtest.h>

namespace kestrune::shell {
namespace {

TEST(SessionInfoTest, OnlyExactlyOneMeansTheLiveImage) {
  struct Case {
    const char* value;
    bool live;
  };
  const Case cases[] = {
      {"1", true},     {nullptr, false}, {"", false},    {"0", false},
      {"1 ", false},   {" 1", false},    {"11", false},  {"01", false},
      {"true", false}, {"yes", false},   {"1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    EXPECT_EQ(IsLiveImageValue(c.value), c.live);
  }
}

}  // namespace
}  // namespace kestrune::shell
