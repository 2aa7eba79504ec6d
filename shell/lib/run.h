// Start-up of the application.
#pragma once

namespace kestrune::shell {

// Starts the application and runs its event loop on the calling (main)
// thread until the window closes; returns the exit status. A start-up
// failure ends the process with a message on standard error. `argc` and
// `argv` are main's; only the automation build looks at them.
int run(int argc, char** argv);

}  // namespace kestrune::shell
