#include "recover_batches.h"

#include <cstddef>
#include <cstdint>
#include <optional>

#include "common/secure.h"
#include "derr/envelope.h"
#include "manager/gmp_memory.h"
#include "manager/manager.h"
#include "types/types.h"

namespace kestrune {

namespace {

// Records are read, recovered and written this many at a time: the records
// of a large file take several times the memory of its key file text.
constexpr std::size_t kBatchRecords = 1024;

}  // namespace

char* recoverInBatches(std::span<const std::string_view, 3> mnemonics,
                       std::string_view walletText) {
  // The whole file is read first, so that a reading failure comes before
  // any other.
  if (auto read = types::AddressReader(walletText).ReadInto(nullptr, SIZE_MAX); !read) {
    return derr::resultToCChar("", read.error());
  }
  const auto keys = manager::groupKeys(mnemonics);
  if (!keys) return derr::resultToCChar("", keys.error());

  types::AddressReader reader(walletText);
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

}  // namespace kestrune
