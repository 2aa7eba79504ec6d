// The core's version text: what Version answers, also from its spare buffer.
#pragma once

#include <string_view>

#include "kestrune_version.h"

namespace kestrune {

inline constexpr std::string_view kVersionText = "v" KESTRUNE_VERSION;

}  // namespace kestrune
