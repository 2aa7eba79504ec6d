// The offline rule shared by the window and the terminal tool: a machine is
// online when the kernel has a route that takes a public address off this
// machine, in any routing table and through any rule. The kernel is asked the
// way `ip route get` asks it (one RTM_GETROUTE question per address on a
// netlink socket), so nothing is sent on any network.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kestrune {

// What one answer to a route question says about the address asked for.
enum class RouteAnswer {
  kLeaves,         // a unicast route through a device other than loopback
  kStaysHere,      // a route that ends on this machine (local, or through loopback)
  kUnreachable,    // no route, or an unreachable or prohibit route (or type)
  kInvalid,        // EINVAL: a blackhole route, or a question the kernel did not take
  kFamilyMissing,  // the kernel has no such address family (IPv6 left out)
  kUnreadable,     // anything else: an answer this code does not understand
};

// Reads the kernel's answer (`size` bytes received for the question numbered
// `sequence`): an NLMSG_ERROR with its error number, or an RTM_NEWROUTE with
// its route type and output device. Never reads past `size`.
RouteAnswer ReadRouteAnswer(const void* answer, std::size_t size, std::uint32_t sequence);

// Returns true when this machine can reach a public IPv4 or IPv6 address: the
// kernel's lookup for one of a few well-spread public addresses leaves through
// a device other than loopback. Also true when the question cannot be asked or
// an answer cannot be understood, so that doubt never counts as offline. An
// EINVAL answer counts as a blackhole route only when the same question for
// the family's loopback address was answered with a route.
bool MachineIsOnline();

}  // namespace kestrune
