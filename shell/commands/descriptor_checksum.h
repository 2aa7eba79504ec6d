// The checksum of an output script descriptor, as Bitcoin Core writes it
// after "#" and requires on every descriptor importdescriptors takes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune::shell {

// Returns the 8-character checksum of `descriptor` (without "#"), or nothing
// when it holds a character outside the descriptor character set.
std::optional<std::string> DescriptorChecksum(std::string_view descriptor);

// Returns descriptor + "#" + its checksum; `descriptor` must be within the
// character set.
std::string WithDescriptorChecksum(std::string_view descriptor);

}  // namespace kestrune::shell
