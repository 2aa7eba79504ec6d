// The core's tests call its internals directly, so they set the core up
// first, as Recover does for its callers.
#include <gtest/gtest.h>

#include "init.h"

namespace {

class CoreSetUp : public ::testing::Environment {
 public:
  void SetUp() override { kestrune::InitCore(); }
};

// Registered before main runs; GoogleTest calls SetUp before the first test.
[[maybe_unused]] ::testing::Environment* const kCoreSetUp =
    ::testing::AddGlobalTestEnvironment(new CoreSetUp);

}  // namespace
