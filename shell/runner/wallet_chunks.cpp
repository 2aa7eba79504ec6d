#include "runner/wallet_chunks.h"

namespace kestrune::shell {

WalletCutter::WalletCutter(std::string_view text, std::size_t per_piece)
    : text_(text), per_piece_(per_piece), reader_(text) {}

bool WalletCutter::ReadHeader() {
  if (reader_.Read(&record_).status != CsvStatus::kRecord) return false;
  begin_ = reader_.Offset();
  header_ = text_.substr(0, begin_);
  return true;
}

WalletCutter::Cut WalletCutter::Next(WalletChunk* piece) {
  if (ended_) return Cut::kEnd;
  std::size_t count = carried_ ? 1 : 0;
  carried_ = false;
  for (;;) {
    // A full piece ends where its last record's line does, unless no record
    // follows: then it also takes the empty lines up to the end.
    const std::size_t stop = count == per_piece_ ? reader_.Offset() : text_.size();
    const CsvRead read = reader_.Read(&record_);
    if (read.status == CsvStatus::kError) return Cut::kError;
    if (read.status == CsvStatus::kRecord && count < per_piece_) {
      ++count;
      continue;
    }
    if (read.status == CsvStatus::kEnd) {
      ended_ = true;
      if (count == 0) return Cut::kEnd;
    }
    // At the end the reader has consumed every byte, trailing empty lines too.
    const std::size_t end = ended_ ? text_.size() : stop;
    *piece = {text_.substr(begin_, end - begin_), count};
    begin_ = end;
    carried_ = !ended_;
    return Cut::kPiece;
  }
}

}  // namespace kestrune::shell
