// The start-up thread that builds the application context.
#pragma once

#include <cstddef>
#include <functional>

namespace kestrune::shell {

inline constexpr std::size_t kStartupStackBytes = std::size_t{8} * 1024 * 1024;

// Runs `work` on a new thread with an 8 MiB stack and waits for it to end.
// Returns false when no such thread could be started (`work` did not run).
bool RunOnStartupThread(const std::function<void()>& work);

}  // namespace kestrune::shell
