#include "commands/session_info.h"

#include <string_view>

namespace kestrune::shell {

bool IsLiveImageValue(const char* value) {
  return value != nullptr && std::string_view(value) == "1";
}

}  // namespace kestrune::shell
