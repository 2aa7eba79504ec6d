#include "types/types.h"

#include <cstdint>

#include "derr/err.h"
#include "types/csv_writer.h"

namespace kestrune::types {
namespace {

constexpr std::string_view kTip = kSkCsvTip;
constexpr std::size_t kAddressFields = 6;
// The error detail when the text holds no record at all.
constexpr std::string_view kCsvEofText = "EOF";

}  // namespace

Result<bool> AddressReader::ReadInto(AddressList* list, std::size_t max) {
  if (!header_read_) {
    // The header's contents are not examined; it only fixes the field count.
    const CsvRead header = reader_.Read(&record_);
    if (header.status == CsvStatus::kError) return derr::NewReadCsvErr(header.error);
    if (header.status == CsvStatus::kEnd) return derr::NewReadCsvErr(kCsvEofText);
    header_read_ = true;
  }
  for (std::size_t n = 0; n < max;) {
    const CsvRead read = reader_.Read(&record_);
    if (read.status == CsvStatus::kError) return derr::NewReadCsvErr(read.error);
    if (read.status == CsvStatus::kEnd) return false;
    if (record_.size() < kAddressFields) continue;  // short records are skipped silently
    ++n;
    if (list == nullptr) continue;
    const auto field = [this](std::size_t i) {
      return record_.InText(i) ? FieldText::View(record_[i]) : FieldText(std::string(record_[i]));
    };
    list->push_back(
        Address{field(0), field(1), field(2), field(3), field(4), field(5), SecureString()});
  }
  return true;
}

Result<AddressList> NewAddressList(std::string_view text) {
  AddressReader reader(text);
  AddressList list;
  for (;;) {
    const Result<bool> more = reader.ReadInto(&list, SIZE_MAX);
    if (!more.ok()) return more.error();
    if (!more.value()) return list;
  }
}

void AppendSkCsvHeader(SecureString& out) {
  AppendCsvRecord(out, {"Wallet", "Chain", "Address", "Sk"});
}

void AppendSkCsvRows(SecureString& out, const AddressList& list) {
  for (const Address& a : list) AppendCsvRecord(out, {a.Wallet, a.Chain, a.Address, a.Sk});
}

void AppendSkCsvTip(SecureString& out) { AppendCsvRecord(out, {kTip}); }

Result<SecureString> ToSkCsv(const AddressList& list) {
  // Reserve enough for the worst case (every field quoted, every byte a
  // quotation mark) so the secret text is built in one block.
  std::size_t bound = 64 + kTip.size();
  for (const Address& a : list) {
    bound += 2 * (a.Wallet.size() + a.Chain.size() + a.Address.size() + a.Sk.size()) + 16;
  }
  SecureString out;
  out.reserve(bound);
  AppendSkCsvHeader(out);
  AppendSkCsvRows(out, list);
  AppendSkCsvTip(out);
  // Writing to memory cannot fail, so NewWriteCsvErr is never returned here.
  return out;
}

}  // namespace kestrune::types
