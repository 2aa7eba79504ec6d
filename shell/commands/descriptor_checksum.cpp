#include "commands/descriptor_checksum.h"

#include <array>
#include <cstdint>

namespace kestrune::shell {
namespace {

// The characters a descriptor may hold, in the order that gives each its
// value: the low five bits go into the checksum one by one, the high bits
// three characters at a time.
constexpr std::string_view kInputCharset =
    "0123456789()[],'/*abcdefgh@:$%{}"
    "IJKLMNOPQRSTUVWXYZ&+-.;<=>?!^_|~"
    "ijklmnopqrstuvwxyzABCDEFGH`#\"\\ ";
constexpr std::string_view kChecksumCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// One step of the BCH code over GF(32) the checksum uses.
std::uint64_t PolyMod(std::uint64_t c, unsigned value) {
  static constexpr std::array<std::uint64_t, 5> kGenerator = {
      0xf5dee51989, 0xa9fdca3312, 0x1bab10e32d, 0x3706b1677a, 0x644d626ffd};
  const std::uint64_t top = c >> 35;
  c = ((c & 0x7ffffffff) << 5) ^ value;
  for (std::size_t i = 0; i < kGenerator.size(); ++i) {
    if ((top >> i) & 1) c ^= kGenerator[i];
  }
  return c;
}

}  // namespace

std::optional<std::string> DescriptorChecksum(std::string_view descriptor) {
  std::uint64_t c = 1;
  unsigned group = 0, grouped = 0;
  for (const char ch : descriptor) {
    const std::size_t position = kInputCharset.find(ch);
    if (position == std::string_view::npos) return std::nullopt;
    c = PolyMod(c, static_cast<unsigned>(position & 31));
    group = group * 3 + static_cast<unsigned>(position >> 5);
    if (++grouped == 3) {
      c = PolyMod(c, group);
      group = grouped = 0;
    }
  }
  if (grouped > 0) c = PolyMod(c, group);
  for (int i = 0; i < 8; ++i) c = PolyMod(c, 0);
  c ^= 1;
  std::string checksum(8, ' ');
  for (std::size_t j = 0; j < 8; ++j) checksum[j] = kChecksumCharset[(c >> (5 * (7 - j))) & 31];
  return checksum;
}

std::string WithDescriptorChecksum(std::string_view descriptor) {
  return std::string(descriptor) + "#" + DescriptorChecksum(descriptor).value_or("");
}

}  // namespace kestrune::shell
