/*
 * Scans /proc/self/status line by line for the high-water mark and converts its figure, given in
 * units of 1024 bytes, to bytes.
 */
#include "common/testing/peak_memory.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace kestrune::testing {

std::size_t PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // "VmHWM:   12345 kB"
    if (line.starts_with("VmHWM:")) return std::strtoull(line.c_str() + 6, nullptr, 10) * 1024;
  }
  return 0;
}

}  // namespace kestrune::testing
