// The core's C entry points. No C++ exception crosses this interface: one
// that escapes (a failed allocation) becomes a failure envelope, and when
// even that cannot be allocated, the answer comes from a spare buffer.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string_view>

#include "derr/envelope.h"
#include "derr/spare_buffer.h"
#include "init.h"
#include "kestrune_core.h"
#include "kestrune_version.h"
#include "manager/gmp_memory.h"
#include "manager/manager.h"
#include "types/types.h"

namespace {

constexpr std::string_view kVersion = "v" KESTRUNE_VERSION;

std::string_view TextOf(const char* s) { return s == nullptr ? std::string_view() : s; }

// Records are read, recovered and written this many at a time.
constexpr std::size_t kBatchRecords = 1024;

// NewAddressList, DoRecover and ToSkCsv, with the same results, but holding
// one batch of records at a time: the records of a large file take several
// times the memory of its key file text. The whole file is read first, so
// a reading failure still comes before any other; the group keys are made
// once.
char* RecoverImpl(const char* shard1, const char* shard2, const char* shard3, const char* csv) {
  using namespace kestrune;
  const std::string_view text = TextOf(csv);
  if (auto read = types::AddressReader(text).ReadInto(nullptr, SIZE_MAX); !read) {
    return derr::resultToCChar("", read.error());
  }
  const std::array<std::string_view, 3> mnemonics{TextOf(shard1), TextOf(shard2), TextOf(shard3)};
  const auto keys = manager::groupKeys(mnemonics);
  if (!keys) return derr::resultToCChar("", keys.error());

  types::AddressReader reader(text);
  SecureString out;
  types::AppendSkCsvHeader(out);
  types::AddressList batch;
  for (bool more = true; more;) {
    batch.clear();
    const auto read = reader.ReadInto(&batch, kBatchRecords);
    if (!read) return derr::resultToCChar("", read.error());
    more = read.value();
    if (Status done = manager::recoverRecords(keys.value(), batch); !done) {
      return derr::resultToCChar("", done.error());
    }
    types::AppendSkCsvRows(out, batch);
  }
  types::AppendSkCsvTip(out);
  manager::CheckBigNumberMemory();
  return derr::resultToCChar(out, std::nullopt);
}

// Spare answers for when memory has run out; set aside by InitCore and
// again after each call that used one.
kestrune::derr::SpareBuffer& EnvelopeSpare() {
  static kestrune::derr::SpareBuffer spare(kestrune::derr::kOutOfMemoryEnvelope);
  return spare;
}
kestrune::derr::SpareBuffer& VersionSpare() {
  static kestrune::derr::SpareBuffer spare(kVersion);
  return spare;
}

// The failure envelope of a call that threw what; the spare envelope when
// that cannot be allocated either.
char* FailureEnvelope(const char* what) noexcept {
  try {
    return kestrune::derr::resultToCChar("", kestrune::derr::Error::Lower(what));
  } catch (...) {
    return EnvelopeSpare().Take();
  }
}

// Big-number scratch space, hash states and key bytes of the call lived on
// the stack below this frame: clear that much of it.
[[gnu::noinline]] void ScrubStack() noexcept {
  unsigned char area[32 * 1024];
  sodium_memzero(area, sizeof area);
}

}  // namespace

void kestrune::InitCore() noexcept {
  // A function-local static: run once, other threads wait for it. The spares
  // come first, before anything else can take the memory they need.
  static const bool done = [] {
    EnvelopeSpare().Refill();
    VersionSpare().Refill();
    if (sodium_init() < 0) std::abort();
    manager::InstallGmpMemory();
    return true;
  }();
  (void)done;
}

extern "C" char* Version(void) noexcept {
  kestrune::InitCore();
  VersionSpare().Refill();
  try {
    return kestrune::derr::toCChar(kVersion);
  } catch (...) {
    return VersionSpare().Take();
  }
}

extern "C" char* Recover(const char* shard1, const char* shard2, const char* shard3,
                         const char* csv) noexcept {
  kestrune::InitCore();
  EnvelopeSpare().Refill();
  kestrune::manager::ClearBigNumberMemoryMark();
  char* out;
  try {
    out = RecoverImpl(shard1, shard2, shard3, csv);
  } catch (const std::exception& e) {
    out = FailureEnvelope(e.what());
  } catch (...) {
    out = FailureEnvelope("internal error");
  }
  ScrubStack();
  return out;
}
