#include "cli/default_route.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune::cli {
namespace {

constexpr unsigned long kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned long kRouteReject = 0x0200;  // RTF_REJECT: "unreachable" entries

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool Usable(const std::string& hex_flags) {
  const unsigned long flags = std::stoul(hex_flags, nullptr, 16);
  return (flags & kRouteUp) != 0 && (flags & kRouteReject) == 0;
}

bool AllZero(std::string_view hex) { return hex.find_first_not_of('0') == std::string_view::npos; }

// /proc/net/route: a header line, then Iface Destination Gateway Flags RefCnt
// Use Metric Mask ...
bool Ipv4Default(std::string_view table) {
  std::istringstream in{std::string(table)};
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const auto w = Words(line);
    if (w.size() >= 8 && AllZero(w[1]) && AllZero(w[7]) && Usable(w[3])) return true;
  }
  return false;
}

// /proc/net/ipv6_route: Destination PrefixLen Source SrcPrefixLen NextHop
// Metric RefCnt Use Flags Iface, no header.
bool Ipv6Default(std::string_view table) {
  std::istringstream in{std::string(table)};
  std::string line;
  while (std::getline(in, line)) {
    const auto w = Words(line);
    if (w.size() >= 10 && AllZero(w[0]) && AllZero(w[1]) && Usable(w[8]) && w[9] != "lo") {
      return true;
    }
  }
  return false;
}

std::string ReadTable(const char* path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

bool HasDefaultRoute(std::string_view ipv4_table, std::string_view ipv6_table) {
  try {
    return Ipv4Default(ipv4_table) || Ipv6Default(ipv6_table);
  } catch (const std::exception&) {
    return true;  // a table that cannot be understood: do not call the machine offline
  }
}

bool MachineHasDefaultRoute() {
  return HasDefaultRoute(ReadTable("/proc/net/route"), ReadTable("/proc/net/ipv6_route"));
}

}  // namespace kestrune::cli
