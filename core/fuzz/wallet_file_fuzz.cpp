// Fuzzes the wallet data file reader and the recovered-key file writer, and
// checks that reading and writing a few records at a time (as Recover does)
// gives the same records, errors and text as the whole-list functions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "types/types.h"

namespace {

using kestrune::types::Address;
using kestrune::types::AddressList;

bool SameRecord(const Address& a, const Address& b) {
  return a.Wallet == b.Wallet && a.EcdPk == b.EcdPk && a.EddPk == b.EddPk && a.Chain == b.Chain &&
         a.Address == b.Address && a.Path == b.Path && a.Sk == b.Sk;
}

// A small part size, so that even short inputs span several parts.
constexpr std::size_t kPart = 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto whole = kestrune::types::NewAddressList(text);

  kestrune::types::AddressReader reader(text);
  AddressList all, part;
  kestrune::SecureString parts;
  kestrune::types::AppendSkCsvHeader(parts);
  for (;;) {
    part.clear();
    const auto more = reader.ReadInto(&part, kPart);
    if (!more) {
      if (whole || more.error().Text() != whole.error().Text()) std::abort();
      return 0;
    }
    if (part.size() > kPart) std::abort();
    kestrune::types::AppendSkCsvRows(parts, part);
    all.insert(all.end(), part.begin(), part.end());
    if (!more.value()) break;
  }
  kestrune::types::AppendSkCsvTip(parts);
  if (!whole || whole.value().size() != all.size()) std::abort();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (!SameRecord(whole.value()[i], all[i])) std::abort();
  }
  const auto csv = kestrune::types::ToSkCsv(whole.value());
  if (!csv || csv.value() != parts) std::abort();
  return 0;
}
