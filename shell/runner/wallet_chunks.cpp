#include "runner/wallet_chunks.h"

#include "common/csv_reader.h"

namespace kestrune::shell {

std::optional<WalletChunks> SplitWallet(std::string_view text, std::size_t per_chunk) {
  CsvReader reader(text);
  CsvRecord record;
  if (reader.Read(&record).status != CsvStatus::kRecord) return std::nullopt;
  WalletChunks out;
  out.header = text.substr(0, reader.Offset());
  std::size_t begin = reader.Offset();
  std::size_t count = 0;
  for (;;) {
    const CsvRead read = reader.Read(&record);
    if (read.status == CsvStatus::kError) return std::nullopt;
    if (read.status == CsvStatus::kRecord) ++count;
    const bool end = read.status == CsvStatus::kEnd;
    if ((end && count > 0) || count == per_chunk) {
      // At the end the reader has consumed every byte, trailing empty lines too.
      const std::size_t stop = end ? text.size() : reader.Offset();
      out.chunks.push_back({text.substr(begin, stop - begin), count});
      out.records += count;
      begin = stop;
      count = 0;
    }
    if (end) {
      // Empty lines after a cut at the last record belong to the last chunk.
      if (begin < text.size() && !out.chunks.empty()) {
        const char* first = out.chunks.back().records.data();
        out.chunks.back().records = text.substr(first - text.data());
      }
      return out;
    }
  }
}

}  // namespace kestrune::shell
