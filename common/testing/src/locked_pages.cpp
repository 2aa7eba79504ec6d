/*
 * Counts the places in this process's readable memory that hold a stretch of a given text, split
 * by whether the mapping is locked. FindText gathers the text in a LockedBuffer, lists the
 * mappings with Regions, then reads each one through /proc/self/mem into the same buffer and
 * compares it there. The mapping that holds the buffer is skipped, so the scan does not count its
 * own copies.
 */
#include "common/testing/locked_pages.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune::hygiene {
namespace {

struct Region {
  std::uintptr_t start = 0, end = 0;
  bool readable = false, locked = false, special = false;
};

// The mappings of /proc/self/smaps: range, read permission and the "lo"
// (locked) flag of each.
std::vector<Region> Regions() {
  std::ifstream smaps("/proc/self/smaps");
  if (!smaps) throw std::runtime_error("cannot read /proc/self/smaps");
  std::vector<Region> regions;
  std::string line;
  while (std::getline(smaps, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    // A mapping's VmFlags line follows its address line, so regions.back() is the mapping the
    // flags belong to.
    if (first == "VmFlags:") {
      for (std::string flag; words >> flag;) regions.back().locked |= flag == "lo";
      continue;
    }
    const auto dash = first.find('-');
    if (dash == std::string::npos || first.back() == ':') continue;  // a field line
    Region r;
    r.start = std::stoull(first.substr(0, dash), nullptr, 16);
    r.end = std::stoull(first.substr(dash + 1), nullptr, 16);
    std::string perms, offset, device, inode, path;
    words >> perms >> offset >> device >> inode >> path;
    r.readable = !perms.empty() && perms[0] == 'r';
    r.special = path == "[vvar]" || path == "[vsyscall]" || path == "[vvar_vclock]";
    regions.push_back(r);
  }
  return regions;
}

// A locked anonymous mapping that is wiped and given back when it dies.
class LockedBuffer {
 public:
  explicit LockedBuffer(std::size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("cannot map the scan buffer");
    base_ = static_cast<unsigned char*>(p);
    ::mlock(base_, size_);  // best effort: the buffer is skipped by the scan anyway
  }
  ~LockedBuffer() {
    // Wiped before munlock, so the content is gone by the time the pages may be swapped out.
    sodium_memzero(base_, size_);
    ::munlock(base_, size_);
    ::munmap(base_, size_);
  }
  // A copy would unmap the same range a second time.
  LockedBuffer(const LockedBuffer&) = delete;
  LockedBuffer& operator=(const LockedBuffer&) = delete;
  unsigned char* data() const { return base_; }
  std::uintptr_t start() const { return reinterpret_cast<std::uintptr_t>(base_); }
  std::uintptr_t end() const { return start() + size_; }

 private:
  unsigned char* base_ = nullptr;
  std::size_t size_;
};

constexpr std::size_t kChunk = std::size_t{1} << 20;
// Room for the text, at the buffer's start.
constexpr std::size_t kTextRoom = 4096;

}  // namespace

TextPlaces FindText(const std::function<unsigned char(std::size_t)>& byte_at, std::size_t length,
                    std::size_t window) {
  // A zero window would wrap window - 1 below, and a text longer than kTextRoom would run into the
  // chunk area.
  if (window == 0 || window > length || length > kTextRoom)
    throw std::runtime_error("bad text window");
  LockedBuffer buffer(kTextRoom + kChunk);
  unsigned char* const text = buffer.data();
  unsigned char* const chunk = buffer.data() + kTextRoom;
  for (std::size_t i = 0; i < length; ++i) text[i] = byte_at(i);

  const int mem = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  if (mem < 0) throw std::runtime_error("cannot open /proc/self/mem");
  TextPlaces places;
  for (const Region& r : Regions()) {
    if (!r.readable || r.special || (r.start < buffer.end() && buffer.start() < r.end)) continue;
    std::uintptr_t last_match_end = 0;
    // Chunks overlap by window - 1 bytes, so a match across two is seen.
    for (std::uintptr_t at = r.start; at < r.end;) {
      const std::size_t want = std::min<std::uintptr_t>(kChunk, r.end - at);
      const ssize_t got = ::pread(mem, chunk, want, static_cast<off_t>(at));
      if (got <= 0) break;  // a file mapping past its end, and the like
      const auto n = static_cast<std::size_t>(got);
      for (std::size_t p = 0; p + window <= n; ++p) {
        for (std::size_t i = 0; i + window <= length; ++i) {
          if (chunk[p] != text[i] || std::memcmp(chunk + p, text + i, window) != 0) continue;
          // Overlapping matches make one place. With a window of 4, six text bytes found at offset
          // 100 match at 100, 101 and 102; the last two start before the previous match's end
          // (104, then 105), so one place is counted. last_match_end outlives the chunk, so a run
          // across two chunks also counts once.
          if (at + p >= last_match_end) ++(r.locked ? places.locked : places.unlocked);
          last_match_end = at + p + window;
          break;
        }
      }
      if (n < want || at + n >= r.end) break;
      // Only a full chunk gets here, so the step is at least 1048576 - 4095 bytes and the loop
      // moves on. No window lies wholly in both chunks.
      at += n - (window - 1);
    }
  }
  ::close(mem);
  sodium_memzero(chunk, kChunk);
  return places;
}

}  // namespace kestrune::hygiene
