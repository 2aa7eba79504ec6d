// The automation build: "--automation" lets a WebDriver session control the window.
#include <string_view>

#include "lib/launch_options.h"

namespace kestrune::shell {

LaunchOptions ReadLaunchOptions(int argc, char** argv) {
  LaunchOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
  return options;
}

}  // namespace kestrune::shell
