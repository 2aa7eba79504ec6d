// The offline rule: a machine with a default route counts as online, as the
// window's network monitor counts it.
#pragma once

#include <string_view>

namespace kestrune::cli {

// Returns true when either routing table (the texts of /proc/net/route and
// /proc/net/ipv6_route) holds a usable default route: destination and mask
// (or prefix length) zero, flagged up and not a reject route.
bool HasDefaultRoute(std::string_view ipv4_table, std::string_view ipv6_table);

// Returns true when this machine's routing tables hold a default route. A
// table that cannot be read counts as empty.
bool MachineHasDefaultRoute();

}  // namespace kestrune::cli
