#include "load.h"

#include <string.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/secure.h"
#include "common/testing/peak_memory.h"
#include "kestrune_core.h"

namespace kestrune::hygiene {

namespace {

using testing::kBytesPerMB;
using testing::kMemoryGoalAllowanceBytes;
using testing::PeakResidentBytes;

// The process's processor time so far (user and system), in seconds.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Answer {
  char* envelope;
  double seconds, cpuSeconds;
  std::size_t peakBefore, peakAfter;
};

Answer TimedRecover(const Case& base, const std::string& wallet) {
  Answer a{};
  a.peakBefore = PeakResidentBytes();
  const double cpu0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  a.envelope = Recover(base.shares[0].c_str(), base.shares[1].c_str(), base.shares[2].c_str(),
                       wallet.c_str());
  a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  a.cpuSeconds = CpuSeconds() - cpu0;
  a.peakAfter = PeakResidentBytes();
  return a;
}

// Prints the memory figures (MB = 10^6 bytes) and returns whether the growth
// during the call stays within the memory goal. The input text is the
// caller's, so it is shown beside the growth, not counted in it.
bool ReportMemory(const char* what, const Answer& a, std::size_t inputBytes) {
  const std::size_t envelope = a.envelope == nullptr ? 0 : std::strlen(a.envelope);
  const double goal = 4.0 * static_cast<double>(envelope) + kMemoryGoalAllowanceBytes;
  const double growth = static_cast<double>(a.peakAfter - a.peakBefore);
  std::printf("load %s: input %.1f MB, envelope %.1f MB, %.2f s (processor %.2f s)\n", what,
              static_cast<double>(inputBytes) / kBytesPerMB,
              static_cast<double>(envelope) / kBytesPerMB, a.seconds, a.cpuSeconds);
  std::printf(
      "load %s: peak RSS %.1f MB (%.1f MB before the call), growth during Recover %.1f MB, "
      "goal 4 x envelope + %.1f MB = %.1f MB: %s\n",
      what, static_cast<double>(a.peakAfter) / kBytesPerMB,
      static_cast<double>(a.peakBefore) / kBytesPerMB, growth / kBytesPerMB,
      kMemoryGoalAllowanceBytes / kBytesPerMB, goal / kBytesPerMB,
      growth <= goal ? "within" : "MISSED");
  return growth <= goal;
}

void WipeAndFree(char* envelope) {
  if (envelope == nullptr) return;
  explicit_bzero(envelope, std::strlen(envelope));
  std::free(envelope);
}

}  // namespace

bool RecordsLoad(const Case& base, std::size_t records) {
  // The wallet: header line, then the base records `reps` times.
  const std::size_t headerEnd = base.wallet.find('\n') + 1;
  const std::string_view body = std::string_view(base.wallet).substr(headerEnd);
  // Records per copy: line feeds outside quotes end the body's records.
  std::size_t baseRecords = 0;
  bool quoted = false;
  for (const char c : body) {
    if (c == '"') quoted = !quoted;
    if (c == '\n' && !quoted) ++baseRecords;
  }
  const std::string_view env = base.expected;
  const std::string_view open = "{\"data\":\"";
  const std::string_view close = "\",\"log_msg\":\"\",\"msg\":\"\",\"ok\":true}";
  if (env.substr(0, open.size()) != open || env.size() < open.size() + close.size() ||
      env.substr(env.size() - close.size()) != close || body.empty() || body.back() != '\n') {
    std::printf("load records: the base case is no successful recovery\n");
    return false;
  }
  // The envelope's data: the header row, the rows, the tip line; each ends
  // with an escaped line feed, and neither header nor tip holds another.
  const std::string_view data = env.substr(open.size(), env.size() - open.size() - close.size());
  const std::size_t rowsStart = data.find("\\n") + 2;
  const std::size_t tipStart = data.rfind("\\n", data.size() - 3) + 2;
  const std::string_view rows = data.substr(rowsStart, tipStart - rowsStart);
  if (baseRecords == 0 || records % baseRecords != 0) {
    std::printf("load records: %zu is no multiple of the base's record count\n", records);
    return false;
  }
  const std::size_t reps = records / baseRecords;

  std::string wallet;
  wallet.reserve(headerEnd + body.size() * reps);
  wallet.append(base.wallet, 0, headerEnd);
  for (std::size_t i = 0; i < reps; ++i) wallet.append(body);

  Answer a = TimedRecover(base, wallet);
  // The expected answer is built only after the call, so that it does not
  // count in the memory before it.
  bool right = false;
  if (a.envelope != nullptr) {
    std::string want;
    want.reserve(open.size() + rowsStart + rows.size() * reps + (data.size() - tipStart) +
                 close.size());
    want.append(open).append(data.substr(0, rowsStart));
    for (std::size_t i = 0; i < reps; ++i) want.append(rows);
    want.append(data.substr(tipStart)).append(close);
    right = want == a.envelope;
    WipeString(want);
  }
  char what[64];
  std::snprintf(what, sizeof what, "%zu records", records);
  std::printf("load %s: answer %s\n", what, right ? "is the full recovered file" : "WRONG");
  const bool memoryOk = ReportMemory(what, a, wallet.size());
  WipeAndFree(a.envelope);
  WipeString(wallet);
  return right && memoryOk;
}

bool JunkLoad(const Case& base, std::size_t megabytes) {
  std::string junk(megabytes * static_cast<std::size_t>(kBytesPerMB), '\0');
  std::uint64_t x = 0x9E3779B97F4A7C15u;  // xorshift64, fixed seed
  for (char& c : junk) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    c = static_cast<char>(1 + x % 255);  // no NUL: the text is NUL-terminated
  }
  Answer a = TimedRecover(base, junk);
  const std::string_view env = a.envelope == nullptr ? "" : a.envelope;
  const bool right = env.starts_with(R"({"data":"","log_msg":"read recover csv error:)") &&
                     env.ends_with(R"(,"msg":"读取恢复文件失败","ok":false})");
  char what[64];
  std::snprintf(what, sizeof what, "%zu MB of junk", megabytes);
  std::printf("load %s: answer %s\n", what, right ? "is the reading error" : "WRONG");
  const bool memoryOk = ReportMemory(what, a, junk.size());
  WipeAndFree(a.envelope);
  return right && memoryOk;
}

bool HugePathLoad(const Case& base, std::string_view kind, std::size_t amount) {
  constexpr std::string_view kAddress = "0x6747D15b006Bc5468d5B71601fA3Fb4957F1BA3c";
  // The wallet is written in place, with no second copy of the path, so
  // that the peak before the call is the wallet's own size.
  std::string wallet = "Wallet,EcdPk,EddPk,Chain,Address,Path\nw,,,evm,";
  wallet.append(kAddress).append(",\"");  // quoted, for the commas of an index list
  std::string detail;
  char what[64];
  if (kind == "chainid") {
    const std::size_t digits = amount * static_cast<std::size_t>(kBytesPerMB);
    wallet.reserve(wallet.size() + digits + 16);
    wallet += "main/";
    std::uint64_t x = 0x9E3779B97F4A7C15u;  // xorshift64, fixed seed
    for (std::size_t i = 0; i < digits; ++i) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      wallet.push_back(static_cast<char>(i == 0 ? '1' + x % 9 : '0' + x % 10));
    }
    wallet += "/0";
    detail = R"(fill chain id error {\"msg\":\"恢复失败，请检测助记词或恢复文件是否正确\",)"
             R"(\"log_msg\":\"party.fillBytes buffer too small\"})";
    std::snprintf(what, sizeof what, "chain id of %zu MB", amount);
  } else if (kind == "indices") {
    wallet.reserve(wallet.size() + 2 * amount + 16);
    wallet += "main/1/0";
    for (std::size_t i = 1; i < amount; ++i) wallet += ",0";
    detail = "cannot derive key beyond max depth";
    std::snprintf(what, sizeof what, "path of %zu indices", amount);
  } else {
    std::printf("load: unknown kind\n");
    return false;
  }
  wallet += "\"\n";

  Answer a = TimedRecover(base, wallet);
  std::string want = R"({"data":"","log_msg":"recover address )";
  want.append(kAddress).append(" failed: DerivationPath error:").append(detail);
  want += R"(","msg":"派生路径错误，请检测恢复文件是否正确","ok":false})";
  const bool right = a.envelope != nullptr && want == a.envelope;
  std::printf("load %s: answer %s\n", what, right ? "is the path's error" : "WRONG");
  const bool memoryOk = ReportMemory(what, a, wallet.size());
  const bool fast = a.cpuSeconds <= 1.0;
  std::printf("load %s: processor time %.2f s, goal 1 s: %s\n", what, a.cpuSeconds,
              fast ? "within" : "MISSED");
  WipeAndFree(a.envelope);
  return right && memoryOk && fast;
}

}  // namespace kestrune::hygiene
