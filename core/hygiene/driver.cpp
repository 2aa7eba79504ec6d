// The hygiene driver: runs the core's fixtures through Recover for the memory
// and system-call checks, and the load checks. It prints figures and case
// names only, never a secret or an envelope.
//
//   kestrune_hygiene_driver run CASE_DIR...
//     Reads every case first (a case with known secrets brings its failing
//     variants, see cases.h), hands the known secrets to the allocator shim
//     when it is preloaded, then writes "kestrune-hygiene: core begin" to
//     /dev/null, runs Recover (and Version) on each case, writes
//     "kestrune-hygiene: core end", and only then checks, wipes and frees the
//     envelopes. Exit status 1 when an envelope is not the expected one.
//   kestrune_hygiene_driver canary
//     Proves the shim sees released blocks: watches a made-up value and a
//     made-up text, then releases unwiped copies of them (the value in both
//     byte orders). Under the shim the report must count 2 blocks with a
//     value and 1 with a text.
//   kestrune_hygiene_driver load records N CASE_DIR
//   kestrune_hygiene_driver load junk MB CASE_DIR
//   kestrune_hygiene_driver load chainid MB CASE_DIR
//   kestrune_hygiene_driver load indices N CASE_DIR
//     One load check (see load.h); exit status 1 when it fails.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "common/secure.h"
#include "common/testing/fixture_secrets.h"
#include "common/testing/hygiene_cases.h"
#include "kestrune_core.h"
#include "load.h"

namespace {

using kestrune::WipeString;
using namespace kestrune::hygiene;

void Marker(int fd, std::string_view text) {
  if (write(fd, text.data(), text.size()) < 0) std::perror("marker");
}

int Run(const std::vector<std::string>& dirs) {
  std::vector<Case> cases;
  cases.reserve(4 * dirs.size());
  std::vector<Secret> secrets;
  for (const std::string& dir : dirs) {
    cases.push_back(ReadCase(dir));
    auto known = FixtureSecrets(dir, cases.back());
    if (known.empty()) continue;
    for (Secret& s : known) secrets.push_back(std::move(s));
    for (Case& v : FailingVariants(cases.back())) cases.push_back(std::move(v));
  }
  int watched = 0;
  const bool shim = WatchAndWipe(secrets, &watched);
  const int marks = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // The core sets itself up on its first call (libsodium draws on getrandom
  // then); as in the window, which asks for the version at start-up, that
  // happens before the recoveries, so the markers hold their calls alone.
  std::free(Version());

  Marker(marks, "kestrune-hygiene: core begin\n");
  std::vector<char*> envelopes;
  envelopes.reserve(cases.size());
  for (const Case& c : cases) {
    envelopes.push_back(
        Recover(c.shares[0].c_str(), c.shares[1].c_str(), c.shares[2].c_str(), c.wallet.c_str()));
  }
  char* version = Version();
  Marker(marks, "kestrune-hygiene: core end\n");
  close(marks);

  int wrong = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string why = CheckEnvelope(cases[i], envelopes[i]);
    if (!why.empty()) {
      ++wrong;
      std::printf("case %s: %s\n", cases[i].name.c_str(), why.c_str());
    }
    // The envelope is the caller's: wipe it before it goes back to the heap.
    if (envelopes[i] != nullptr) explicit_bzero(envelopes[i], std::strlen(envelopes[i]));
    std::free(envelopes[i]);
    WipeCase(cases[i]);
  }
  std::free(version);
  std::printf("cases run: %zu, envelopes as expected: %zu%s\n", cases.size(),
              cases.size() - static_cast<std::size_t>(wrong),
              shim ? (", secrets watched: " + std::to_string(watched)).c_str() : "");
  return wrong == 0 ? 0 : 1;
}

int Canary() {
  std::vector<Secret> watch(2);
  watch[0] = Secret{"canary value", std::string(32, '\0'), false};
  std::uint64_t x = 0x2545F4914F6CDD1Du;  // xorshift64, fixed seed
  for (char& c : watch[0].bytes) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(x);
  }
  watch[1] = Secret{"canary text", "canary text that stands for a key text", true};
  std::string value = watch[0].bytes, text = watch[1].bytes;
  int watched = 0;
  if (!WatchAndWipe(watch, &watched)) {
    std::printf("canary: the secret shim is not loaded\n");
    return 1;
  }
  {
    // Released unwiped, on purpose.
    std::vector<char> bigEndian(value.begin(), value.end());
    std::vector<char> limbOrder(value.rbegin(), value.rend());
    std::vector<char> keyText(text.begin(), text.end());
  }
  WipeString(value);
  WipeString(text);
  std::printf("canary: released 3 blocks holding watched secrets\n");
  return 0;
}

int Load(std::string_view kind, std::size_t amount, const std::string& dir) {
  Case base = ReadCase(dir);
  bool ok = false;
  if (kind == "records") {
    ok = RecordsLoad(base, amount);
  } else if (kind == "junk") {
    ok = JunkLoad(base, amount);
  } else if (kind == "chainid" || kind == "indices") {
    ok = HugePathLoad(base, kind, amount);
  } else {
    std::fprintf(stderr, "unknown load kind\n");
  }
  WipeCase(base);
  return ok ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: kestrune_hygiene_driver run CASE_DIR...\n"
               "       kestrune_hygiene_driver canary\n"
               "       kestrune_hygiene_driver load records N CASE_DIR\n"
               "       kestrune_hygiene_driver load junk MB CASE_DIR\n"
               "       kestrune_hygiene_driver load chainid MB CASE_DIR\n"
               "       kestrune_hygiene_driver load indices N CASE_DIR\n");
  return 2;
}

int Dispatch(const std::vector<std::string>& args) {
  if (args.size() == 1 && args[0] == "canary") return Canary();
  if (args.size() >= 2 && args[0] == "run") return Run({args.begin() + 1, args.end()});
  if (args.size() == 4 && args[0] == "load") {
    return Load(args[1], std::strtoull(args[2].c_str(), nullptr, 10), args[3]);
  }
  return Usage();
}

}  // namespace

int main(int argc, char** argv) {
  int status;
  try {
    status = Dispatch({argv + 1, argv + argc});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kestrune_hygiene_driver: %s\n", e.what());
    status = 2;
  }
  // Before the shim's report, which is written at exit.
  std::fflush(stdout);
  return status;
}
