// The core's C entry points. No C++ exception crosses this interface: any
// that escapes (only an allocation failure can) becomes a failure envelope.
#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string_view>

#include "derr/envelope.h"
#include "kestrune_core.h"
#include "kestrune_version.h"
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
  return derr::resultToCChar(out, std::nullopt);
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
