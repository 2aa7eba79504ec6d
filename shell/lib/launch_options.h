// How the executable was asked to start. The product reads nothing: its
// options are always the defaults. The automation build reads its command line.
#pragma once

namespace kestrune::shell {

struct LaunchOptions {
  bool automation = false;  // allow control through WebDriver
};

// Returns the options of this executable; `argc` and `argv` are main's.
LaunchOptions ReadLaunchOptions(int argc, char** argv);

}  // namespace kestrune::shell
