// The product reads no command line.
#include "lib/launch_options.h"

namespace kestrune::shell {

LaunchOptions ReadLaunchOptions(int, char**) { return {}; }

}  // namespace kestrune::shell
