// Reading the kernel's answer to a route question: which answers mean a
// route off the machine, which mean none, and that anything else (cut short,
// another question's, an unknown error or route type) is never read as none.
#include "common/offline_check.h"

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace kestrune {
namespace {

constexpr std::uint32_t kSequence = 7;

// Builds an NLMSG_ERROR message. The caller passes a positive errno, stored negated as the kernel
// sends it; 0 makes an acknowledgement.
std::vector<char> ErrorAnswer(int error, std::uint32_t sequence = kSequence) {
  std::vector<char> bytes(NLMSG_SPACE(sizeof(nlmsgerr)));
  auto* header = reinterpret_cast<nlmsghdr*>(bytes.data());
  header->nlmsg_len = NLMSG_LENGTH(sizeof(nlmsgerr));
  header->nlmsg_type = NLMSG_ERROR;
  header->nlmsg_seq = sequence;
  static_cast<nlmsgerr*>(NLMSG_DATA(header))->error = -error;
  return bytes;
}

// A route answer of `type`, with an output device when `device` is not 0.
std::vector<char> RouteMessage(unsigned char type, int device) {
  // With a device the message is 16 bytes of header, 12 of rtmsg and 8 of attribute, 36 in all;
  // without one it ends after 28. nlmsg_len has to include the attribute, or a reader that keeps
  // to that length would not see it.
  const std::size_t attributes = device != 0 ? RTA_SPACE(sizeof(int)) : 0;
  std::vector<char> bytes(NLMSG_SPACE(sizeof(rtmsg)) + attributes);
  auto* header = reinterpret_cast<nlmsghdr*>(bytes.data());
  header->nlmsg_len = static_cast<std::uint32_t>(NLMSG_LENGTH(sizeof(rtmsg)) + attributes);
  header->nlmsg_type = RTM_NEWROUTE;
  header->nlmsg_seq = kSequence;
  auto* route = static_cast<rtmsg*>(NLMSG_DATA(header));
  route->rtm_family = 2;  // AF_INET
  // A full 32-bit prefix: the answer is about a single IPv4 address.
  route->rtm_dst_len = 32;
  route->rtm_type = type;
  if (device != 0) {
    rtattr* a = RTM_RTA(route);
    a->rta_type = RTA_OIF;
    a->rta_len = RTA_LENGTH(sizeof(int));
    std::memcpy(RTA_DATA(a), &device, sizeof(int));
  }
  return bytes;
}

TEST(OfflineCheck, ReadsTheKernelsRouteAnswers) {
  struct Case {
    const char* name;
    std::vector<char> answer;
    RouteAnswer expected;
  };
  std::vector<char> cut = RouteMessage(RTN_UNICAST, 3);
  // Leaves 14 of the header's 16 bytes, so the size must be checked before any header field is
  // read.
  cut.resize(sizeof(nlmsghdr) - 2);
  std::vector<char> short_error = ErrorAnswer(ENETUNREACH);
  // The buffer keeps its full size and still holds ENETUNREACH, but the header now claims only 16
  // + 2 bytes. A reader that ignored the claimed length would answer kUnreachable instead of
  // kUnreadable.
  reinterpret_cast<nlmsghdr*>(short_error.data())->nlmsg_len = NLMSG_LENGTH(2);
  // Device 1 is the loopback interface and 3 stands for any other. The route type counts before
  // the device: a blackhole through device 1 is kUnreachable, not kStaysHere, and a broadcast
  // through device 3 is kUnreadable, not kLeaves.
  const Case cases[] = {
      {"no route", ErrorAnswer(ENETUNREACH), RouteAnswer::kUnreachable},
      {"unreachable route", ErrorAnswer(EHOSTUNREACH), RouteAnswer::kUnreachable},
      {"prohibit route", ErrorAnswer(EACCES), RouteAnswer::kUnreachable},
      {"blackhole route or refused question", ErrorAnswer(EINVAL), RouteAnswer::kInvalid},
      {"no IPv6 in the kernel", ErrorAnswer(EAFNOSUPPORT), RouteAnswer::kFamilyMissing},
      {"an error of another kind", ErrorAnswer(EPERM), RouteAnswer::kUnreadable},
      {"an acknowledgement", ErrorAnswer(0), RouteAnswer::kUnreadable},
      {"another question's answer", ErrorAnswer(ENETUNREACH, kSequence + 1),
       RouteAnswer::kUnreadable},
      {"an error cut short", short_error, RouteAnswer::kUnreadable},
      {"unicast through a device", RouteMessage(RTN_UNICAST, 3), RouteAnswer::kLeaves},
      {"unicast through loopback", RouteMessage(RTN_UNICAST, 1), RouteAnswer::kStaysHere},
      {"unicast without a device", RouteMessage(RTN_UNICAST, 0), RouteAnswer::kUnreadable},
      {"a local address", RouteMessage(RTN_LOCAL, 1), RouteAnswer::kStaysHere},
      {"a blackhole route type", RouteMessage(RTN_BLACKHOLE, 1), RouteAnswer::kUnreachable},
      {"a broadcast route type", RouteMessage(RTN_BROADCAST, 3), RouteAnswer::kUnreadable},
      {"an answer cut short", cut, RouteAnswer::kUnreadable},
      {"nothing", {}, RouteAnswer::kUnreadable},
  };
  // The "nothing" case passes a size of 0 with a data pointer that may be null, so the reader must
  // not touch it.
  for (const Case& c : cases) {
    EXPECT_EQ(ReadRouteAnswer(c.answer.data(), c.answer.size(), kSequence), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace kestrune
