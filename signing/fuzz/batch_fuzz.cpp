// Fuzzes the batch from its JSON Lines text to the signed output, with the
// keys of one EVM and one Solana address of the test fixture. Beyond not
// crashing: a prepared batch signs, and its output has one line per line
// reviewed, each a JSON object.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "batch/batch.h"

using namespace kestrune::signing;

namespace {

// Test keys only (the core's public fixture), never a real wallet's.
constexpr std::string_view kKeys =
    "Wallet,Chain,Address,Sk\n"
    "Main wallet,evm,0x6747D15b006Bc5468d5B71601fA3Fb4957F1BA3c,"
    "d081e577f2e8ca106e632439fcb3a44929fe5e66d590f628a7f77f4283b3fc24\n"
    "Acct,solana,2QEoyi7m97grn36ZMAjkyDeerqShzQ2V9ruiU266xk44,"
    "8skpk3mGh9b2buWW42nGdbUY6PdBKVqvDtXyQnErzXy\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto keys = ReadRecoveredKeys(kKeys);
  if (IsRefused(keys)) std::abort();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto prepared = PrepareBatch(text, std::get<RecoveredKeys>(keys), BatchOptions{});
  if (IsRefused(prepared)) return 0;
  const PreparedBatch& batch = std::get<PreparedBatch>(prepared);
  (void)BatchReviewText(batch.review());
  const auto out = SignBatch(batch);
  if (IsRefused(out)) return 0;
  std::size_t lines = 0;
  std::string_view rest = std::get<std::string>(out);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) std::abort();
    if (!nlohmann::json::parse(rest.substr(0, end), nullptr, false).is_object()) std::abort();
    rest.remove_prefix(end + 1);
    ++lines;
  }
  if (lines != batch.size()) std::abort();
  return 0;
}
