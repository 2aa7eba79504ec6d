// The core's C entry points. No C++ exception crosses this interface: any
// that escapes (only an allocation failure can) becomes a failure envelope.
#include <array>
#include <exception>
#include <optional>
#include <string_view>

#include "derr/envelope.h"
#include "kestrune_core.h"
#include "manager/manager.h"
#include "types/types.h"

namespace {

constexpr std::string_view kVersion = "v0.1.3.1";

std::string_view TextOf(const char* s) { return s == nullptr ? std::string_view() : s; }

char* RecoverImpl(const char* shard1, const char* shard2, const char* shard3, const char* csv) {
  using namespace kestrune;
  auto list = types::NewAddressList(TextOf(csv));
  if (!list) return derr::resultToCChar("", list.error());
  const std::array<std::string_view, 3> mnemonics{TextOf(shard1), TextOf(shard2), TextOf(shard3)};
  auto recovered = manager::DoRecover(mnemonics, std::move(list).value());
  if (!recovered) return derr::resultToCChar("", recovered.error());
  auto text = types::ToSkCsv(recovered.value());
  if (!text) return derr::resultToCChar("", text.error());
  return derr::resultToCChar(text.value(), std::nullopt);
}

}  // namespace

extern "C" char* Version(void) { return kestrune::derr::toCChar(kVersion); }

extern "C" char* Recover(const char* shard1, const char* shard2, const char* shard3,
                         const char* csv) {
  try {
    return RecoverImpl(shard1, shard2, shard3, csv);
  } catch (const std::exception& e) {
    return kestrune::derr::resultToCChar("", kestrune::derr::Error::Lower(e.what()));
  } catch (...) {
    return kestrune::derr::resultToCChar("", kestrune::derr::Error::Lower("internal error"));
  }
}
