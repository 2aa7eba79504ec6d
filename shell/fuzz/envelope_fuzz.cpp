// Fuzzes the shell's reader of the core's result envelope. A parsed record
// written back out and read again must give the same record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "bridge/envelope.h"
#include "bridge/recover_result.h"
#include "common/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestrune::shell;
  const auto text =
      kestrune::Utf8Lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto parsed = ParseEnvelope(std::string_view(text.data(), text.size()));
  if (const auto* result = std::get_if<RecoverResult>(&parsed)) {
    const auto json = RecoverResultJson(*result);
    const auto again = ParseEnvelope(std::string_view(json.data(), json.size()));
    const auto* back = std::get_if<RecoverResult>(&again);
    if (back == nullptr || back->ok != result->ok || back->data != result->data ||
        back->msg != result->msg || back->log_msg != result->log_msg) {
      std::abort();
    }
  }
  return 0;
}
