/*
 * Judges whether this machine could reach the internet by asking the kernel's routing table,
 * without sending anything to the public addresses it asks about. MachineIsOnline opens one
 * netlink socket and has FamilyIsOnline put the questions for IPv4, then IPv6. Ask sends each
 * question and ReadRouteAnswer turns the reply into a RouteAnswer. Doubt counts as online: offline
 * needs a clear answer for every address. One sequence counter runs through all questions, so a
 * reply can be matched to its own.
 */
#include "common/offline_check.h"

#include <arpa/inet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace kestrune {
namespace {

// Every network namespace gives its loopback device this index.
constexpr int kLoopbackIndex = 1;

// Takes a positive errno value. EINVAL keeps an answer of its own because its meaning depends on
// how the loopback question went, which only FamilyIsOnline knows.
RouteAnswer FromError(int error) {
  switch (error) {
    case ENETUNREACH:
    case EHOSTUNREACH:
    case EACCES:  // a prohibit route
      return RouteAnswer::kUnreachable;
    case EINVAL:
      return RouteAnswer::kInvalid;
    case EAFNOSUPPORT:
    case EOPNOTSUPP:
      return RouteAnswer::kFamilyMissing;
    default:
      return RouteAnswer::kUnreadable;
  }
}

RouteAnswer FromRoute(const nlmsghdr* header) {
  if (header->nlmsg_len < NLMSG_LENGTH(sizeof(rtmsg))) return RouteAnswer::kUnreadable;
  const auto* route = static_cast<const rtmsg*>(NLMSG_DATA(header));
  switch (route->rtm_type) {
    case RTN_LOCAL:
      return RouteAnswer::kStaysHere;
    case RTN_UNREACHABLE:
    case RTN_PROHIBIT:
    case RTN_BLACKHOLE:
    case RTN_THROW:
      return RouteAnswer::kUnreachable;
    // Only a unicast route needs a look at its output device; the other types are settled by the
    // type alone.
    case RTN_UNICAST:
      break;
    default:
      return RouteAnswer::kUnreadable;
  }
  int device = 0;
  int room = static_cast<int>(RTM_PAYLOAD(header));
  for (const rtattr* a = RTM_RTA(route); RTA_OK(a, room); a = RTA_NEXT(a, room)) {
    if (a->rta_type == RTA_OIF && RTA_PAYLOAD(a) >= sizeof(int)) {
      std::memcpy(&device, RTA_DATA(a), sizeof(int));
    }
  }
  // Device indexes start at 1, so 0 means that the route named no output device and cannot be
  // judged.
  if (device == 0) return RouteAnswer::kUnreadable;
  return device == kLoopbackIndex ? RouteAnswer::kStaysHere : RouteAnswer::kLeaves;
}

// One question on an open netlink socket: the route to `address` (4 or 16
// bytes) of `family`.
RouteAnswer Ask(int socket_fd, int family, const void* address, std::size_t address_size,
                std::uint32_t sequence) {
  struct {
    nlmsghdr header;
    rtmsg route;
    std::array<char, RTA_SPACE(16)> attributes;
  } question{};
  // The length covers the headers and the one attribute, not the whole struct: 28 + 8 = 36 bytes
  // for IPv4, 28 + 20 = 48 for IPv6.
  question.header.nlmsg_len = NLMSG_LENGTH(sizeof(rtmsg)) + RTA_LENGTH(address_size);
  question.header.nlmsg_type = RTM_GETROUTE;
  question.header.nlmsg_flags = NLM_F_REQUEST;
  question.header.nlmsg_seq = sequence;
  question.route.rtm_family = static_cast<unsigned char>(family);
  // A full-length prefix (32 or 128 bits) asks for the route to this single host.
  question.route.rtm_dst_len = static_cast<unsigned char>(address_size * 8);
  auto* destination = reinterpret_cast<rtattr*>(question.attributes.data());
  destination->rta_type = RTA_DST;
  destination->rta_len = static_cast<unsigned short>(RTA_LENGTH(address_size));
  std::memcpy(RTA_DATA(destination), address, address_size);

  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(socket_fd, &question, question.header.nlmsg_len, 0,
               reinterpret_cast<const sockaddr*>(&kernel), sizeof(kernel)) < 0) {
    return RouteAnswer::kUnreadable;
  }
  alignas(nlmsghdr) std::array<char, 8192> answer{};
  for (;;) {
    sockaddr_nl from{};
    socklen_t from_size = sizeof(from);
    const ssize_t got = ::recvfrom(socket_fd, answer.data(), answer.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), &from_size);
    if (got < 0) {
      if (errno == EINTR) continue;
      return RouteAnswer::kUnreadable;  // the timeout included
    }
    if (from.nl_pid != 0) continue;  // not from the kernel
    // The first datagram from the kernel settles the question; if it holds no message with this
    // sequence number, the answer is kUnreadable.
    return ReadRouteAnswer(answer.data(), static_cast<std::size_t>(got), sequence);
  }
}

struct Family {
  int family;
  std::size_t size;
  const char* loopback;
  std::array<const char*, 4> publics;
};

// Public addresses in each quarter of the IPv4 space, and in the IPv6
// global unicast range.
constexpr std::array<Family, 2> kFamilies = {{
    {AF_INET, 4, "127.0.0.1", {"9.9.9.9", "77.88.8.8", "149.112.112.112", "208.67.222.222"}},
    {AF_INET6,
     16,
     "::1",
     {"2001:4860:4860::8888", "2606:4700:4700::1111", "2620:fe::fe", "2a00:1450:4001:80b::200e"}},
}};

// Whether `family` has a route off the machine, or cannot be judged.
bool FamilyIsOnline(int socket_fd, const Family& f, std::uint32_t& sequence) {
  std::array<unsigned char, 16> address{};
  if (::inet_pton(f.family, f.loopback, address.data()) != 1) return true;
  // The loopback question is a control: it shows whether the kernel accepts questions of this form
  // for the family at all.
  const RouteAnswer control = Ask(socket_fd, f.family, address.data(), f.size, ++sequence);
  for (const char* text : f.publics) {
    if (::inet_pton(f.family, text, address.data()) != 1) return true;
    // One address that leaves the machine or cannot be judged decides for online; the other
    // answers let the loop go on to the next address.
    switch (Ask(socket_fd, f.family, address.data(), f.size, ++sequence)) {
      case RouteAnswer::kStaysHere:
      case RouteAnswer::kUnreachable:
      case RouteAnswer::kFamilyMissing:
        break;
      case RouteAnswer::kInvalid:
        // EINVAL counts as no route only when the same kind of question worked for loopback;
        // otherwise the question itself may have been refused.
        if (control != RouteAnswer::kStaysHere) return true;
        break;
      case RouteAnswer::kLeaves:
      case RouteAnswer::kUnreadable:
        return true;
    }
  }
  return false;
}

}  // namespace

// Skips messages with other sequence numbers and lets the first match decide. The NLMSG macros
// check each header against the bytes left, so a truncated message ends the loop as kUnreadable.
RouteAnswer ReadRouteAnswer(const void* answer, std::size_t size, std::uint32_t sequence) {
  const auto* header = static_cast<const nlmsghdr*>(answer);
  auto room = static_cast<unsigned int>(size);
  for (; NLMSG_OK(header, room); header = NLMSG_NEXT(header, room)) {
    if (header->nlmsg_seq != sequence) continue;
    if (header->nlmsg_type == NLMSG_ERROR) {
      if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return RouteAnswer::kUnreadable;
      // The kernel reports errors as negative errno values, so the sign is flipped for FromError.
      const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
      // An acknowledgement (error 0) carries no route.
      return error->error < 0 ? FromError(-error->error) : RouteAnswer::kUnreadable;
    }
    if (header->nlmsg_type == RTM_NEWROUTE) return FromRoute(header);
    return RouteAnswer::kUnreadable;
  }
  return RouteAnswer::kUnreadable;
}

bool MachineIsOnline() {
  const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
  // Without a socket nothing can be asked, which is doubt and so counts as online.
  if (fd < 0) return true;
  // The kernel answers at once; a silent socket is doubt, not offline.
  const timeval wait{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  std::uint32_t sequence = 0;
  bool online = false;
  for (const Family& f : kFamilies) {
    if (FamilyIsOnline(fd, f, sequence)) {
      online = true;
      break;
    }
  }
  ::close(fd);
  return online;
}

}  // namespace kestrune
