// The chain tag tests that pick a record's curve and key format.
#pragma once

#include "common/chain_tag.h"

namespace kestrune::manager {

// The one shared chain tag object.
inline constexpr ChainTags ChainID{};

}  // namespace kestrune::manager
