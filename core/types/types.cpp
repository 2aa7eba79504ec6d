#include "types/types.h"

#include "derr/err.h"
#include "types/csv_reader.h"
#include "types/csv_writer.h"

namespace kestrune::types {
namespace {

constexpr std::string_view kTip =
    "提示：大部分钱包不支持直接导入Solana的私钥，可以使用Kestrune开发的钱包导入";
constexpr std::size_t kAddressFields = 6;

}  // namespace

Result<AddressList> NewAddressList(std::string_view text) {
  CsvReader reader(text);
  CsvRecord record;
  // The header's contents are not examined; it only fixes the field count.
  const Result<bool> header = reader.Read(&record);
  if (!header.ok()) return derr::NewReadCsvErr(header.error().Text());
  if (!header.value()) return derr::NewReadCsvErr(kCsvEofText);

  AddressList list;
  for (;;) {
    const Result<bool> read = reader.Read(&record);
    if (!read.ok()) return derr::NewReadCsvErr(read.error().Text());
    if (!read.value()) return list;
    if (record.size() < kAddressFields) continue;  // short records are skipped silently
    list.push_back(Address{std::string(record[0]), std::string(record[1]), std::string(record[2]),
                           std::string(record[3]), std::string(record[4]), std::string(record[5]),
                           SecureString()});
  }
}

Result<SecureString> ToSkCsv(const AddressList& list) {
  // Reserve enough for the worst case (every field quoted, every byte a
  // quotation mark) so the secret text is built in one block.
  std::size_t bound = 64 + kTip.size();
  for (const Address& a : list) {
    bound += 2 * (a.Wallet.size() + a.Chain.size() + a.Address.size() + a.Sk.size()) + 16;
  }
  SecureString out;
  out.reserve(bound);
  AppendCsvRecord(out, {"Wallet", "Chain", "Address", "Sk"});
  for (const Address& a : list) AppendCsvRecord(out, {a.Wallet, a.Chain, a.Address, a.Sk});
  AppendCsvRecord(out, {kTip});
  // Writing to memory cannot fail, so NewWriteCsvErr is never returned here.
  return out;
}

}  // namespace kestrune::types
