// The wiping containers: SecureString keeps no byte of a short text in its
// own inline buffer, however the text got there, and the locked
// pool behind them hands out sound, locked, wiped memory, with one warning
// where the lock limit stops it.
#include "common/secure.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "common/secret_memory.h"

namespace kestrune {
namespace {

constexpr std::string_view kShort = "abandon ability";  // would fit the inline buffer
const std::string kLong(40, 'z');

// Whether the buffer holds any 6 consecutive bytes of the text.
bool Holds(const unsigned char* buffer, std::size_t n, std::string_view text) {
  for (std::size_t i = 0; i + 6 <= text.size(); ++i) {
    const std::string_view part = text.substr(i, 6);
    if (std::search(buffer, buffer + n, part.begin(), part.end()) != buffer + n) return true;
  }
  return false;
}

// Each case puts a short text (shorter than the inline buffer holds) into a
// SecureString made in `buffer`, the way call sites do.
struct ShortTextCase {
  const char* name;
  std::function<SecureString*(void* buffer)> make;
};

TEST(SecureString, NeverHoldsAShortTextInTheObject) {
  const SecureString source(kShort);
  const std::string plain(kShort);
  const std::vector<ShortTextCase> cases = {
      {"from a C string", [](void* b) { return new (b) SecureString(kShort.data()); }},
      {"from a string view", [](void* b) { return new (b) SecureString(kShort); }},
      {"from a pointer and a length",
       [](void* b) { return new (b) SecureString(kShort.data(), kShort.size()); }},
      {"from iterators", [&](void* b) { return new (b) SecureString(plain.begin(), plain.end()); }},
      {"copied", [&](void* b) { return new (b) SecureString(source); }},
      {"moved", [](void* b) { return new (b) SecureString(SecureString(kShort)); }},
      {"a part of a text", [&](void* b) { return new (b) SecureString(source, 2, 12); }},
      {"assigned",
       [](void* b) {
         auto* s = new (b) SecureString;
         s->assign(kShort);
         return s;
       }},
      {"pushed byte by byte",
       [](void* b) {
         auto* s = new (b) SecureString;
         for (char c : kShort) s->push_back(c);
         return s;
       }},
      {"appended to", [](void* b) { return &(new (b) SecureString)->append(kShort); }},
      {"copy assigned",
       [&](void* b) {
         auto* s = new (b) SecureString;
         *s = source;
         return s;
       }},
      {"move assigned",
       [](void* b) {
         auto* s = new (b) SecureString;
         *s = SecureString(kShort);
         return s;
       }},
      {"written again after a move",
       [](void* b) {
         auto* s = new (b) SecureString(kLong);
         SecureString taken(std::move(*s));
         s->append(kShort);
         return s;
       }},
      {"shrunk after it was cut short",
       [](void* b) {
         auto* s = new (b) SecureString(std::string(kShort) + kLong);
         s->resize(kShort.size());
         s->shrink_to_fit();
         return s;
       }},
      {"swapped in",
       [](void* b) {
         auto* s = new (b) SecureString;
         SecureString other(kShort);
         s->swap(other);
         return s;
       }},
  };
  for (const ShortTextCase& c : cases) {
    SCOPED_TRACE(c.name);
    alignas(SecureString) unsigned char buffer[sizeof(SecureString)];
    SecureString* s = c.make(buffer);
    ASSERT_TRUE(s->find(kShort.substr(2, 6)) != SecureString::npos);
    EXPECT_FALSE(Holds(buffer, sizeof buffer, kShort));
    const auto* text = reinterpret_cast<const unsigned char*>(s->data());
    EXPECT_TRUE(text < buffer || text >= buffer + sizeof buffer) << "the text is in the object";
    s->~SecureString();
    EXPECT_FALSE(Holds(buffer, sizeof buffer, kShort)) << "after destruction";
  }
}

TEST(SecureString, KeepsItsTextThroughGrowth) {
  SecureString s(kShort);
  s.append(" zoo");
  s += ' ';
  s.push_back('!');
  s.insert(0, ">");
  s.reserve(200);
  EXPECT_EQ(std::string(s), ">abandon ability zoo !");
  s.resize(3);
  EXPECT_EQ(std::string(s), ">ab");
}

// VmLck of this process, in kB.
long LockedKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmLck:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// The sanitizers' runtime turns mlock into a no-op that reports success, so
// nothing is locked and no limit is reached under it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMlockWorks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMlockWorks = false;
#else
constexpr bool kMlockWorks = true;
#endif
#else
constexpr bool kMlockWorks = true;
#endif

TEST(LockedSecretMemory, HandsOutLockedMemoryThatIsWipedOnRelease) {
  if (!kMlockWorks) GTEST_SKIP() << "mlock is a no-op under the sanitizers";
  UseLockedSecretMemory();
  ASSERT_TRUE(LockedSecretMemoryInUse());
  // Small and large blocks, released in a mixed order, never overlap.
  std::vector<SecureString> texts;
  for (int i = 0; i < 2000; ++i) {
    const std::size_t n = i % 97 == 0 ? 70000 + i : 16 + i % 300;
    texts.emplace_back(n, static_cast<char>('a' + i % 26));
  }
  EXPECT_GT(LockedSecretBytes(), 0U);
  EXPECT_GT(LockedKb(), 0);
  for (std::size_t i = 0; i < texts.size(); i += 2) texts[i] = SecureString();
  for (std::size_t i = 1; i < texts.size(); i += 2) {
    const std::size_t n = i % 97 == 0 ? 70000 + i : 16 + i % 300;
    ASSERT_EQ(texts[i], SecureString(n, static_cast<char>('a' + i % 26))) << i;
  }
  texts.clear();

  // A released small block is zero where the pool keeps it.
  auto* kept = new SecureString(std::string(kLong) + "mnemonic words");
  const char* at = kept->data();
  const std::size_t n = kept->size();
  delete kept;
  EXPECT_TRUE(std::all_of(at, at + n, [](char c) { return c == 0; }));
  EXPECT_EQ(UnwipedFreeSecretBytes(), 0U);

  // A block released without the containers' wipe is seen (a block still in
  // use keeps its arena mapped).
  void* keeper = AllocateSecretMemory(16);
  auto* raw = static_cast<char*>(AllocateSecretMemory(32));
  std::memset(raw, 'k', 32);
  ASSERT_TRUE(ReleaseSecretMemory(raw));
  EXPECT_EQ(UnwipedFreeSecretBytes(), 32U);
  ASSERT_TRUE(ReleaseSecretMemory(keeper));
}

// In a child with a small lock limit (and without the power to pass it): the
// pool locks what the limit allows, goes on with plain memory and warns once.
TEST(LockedSecretMemory, WarnsOnceWhereTheLockLimitIsReached) {
  if (!kMlockWorks) GTEST_SKIP() << "mlock is a no-op under the sanitizers";
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::dup2(pipe_fds[1], 2);
    ::close(pipe_fds[0]);
    constexpr rlim_t kLimit = 65536;
    const rlimit small{kLimit, kLimit};
    if (::setrlimit(RLIMIT_MEMLOCK, &small) != 0) ::_exit(10);
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(11);
    UseLockedSecretMemory();
    SecureBytes first(1 << 20, 1);
    SecureBytes second(1 << 20, 2);
    SecureString small_text(100, 'x');
    const bool sound = first[12345] == 1 && second[54321] == 2 && small_text[99] == 'x';
    const long locked_kb = LockedKb();  // locks are not inherited through fork
    ::_exit(sound && locked_kb > 0 && locked_kb <= 64 ? 0 : 12);
  }
  ::close(pipe_fds[1]);
  std::string err;
  char chunk[256];
  for (ssize_t r; (r = ::read(pipe_fds[0], chunk, sizeof chunk)) > 0;) err.append(chunk, r);
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(err, "warning: memory lock limit reached; secrets may be swapped to disk\n");
}

}  // namespace
}  // namespace kestrune
