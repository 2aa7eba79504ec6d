// Cuts a wallet data file text into pieces of whole records, one at a time,
// so that parts of one recovery can run apart while the rest is still cut.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/csv_reader.h"

namespace kestrune::shell {

// Consecutive records of the text, as its bytes (with the empty lines before
// them), and how many records they hold.
struct WalletChunk {
  std::string_view records;
  std::size_t count = 0;
};

// Reads a text with the common CSV reader, so a quoted field with line breaks
// stays in one piece, and hands it out in pieces of `per_piece` records (not
// 0; the last piece may hold fewer). The header line followed by the bytes of
// consecutive pieces is a wallet data file of its own; the pieces follow each
// other in the text and the last one reaches its end (empty lines after the
// last record included). The text must outlive the cutter and its views.
class WalletCutter {
 public:
  enum class Cut { kPiece, kEnd, kError };

  WalletCutter(std::string_view text, std::size_t per_piece);

  // Reads the header line (with any empty lines before it and its line end).
  // Returns false when the text holds no record or the reader stops on an
  // error. Called once, before Next.
  bool ReadHeader();
  std::string_view header() const { return header_; }

  // Cuts the next piece into *piece: kPiece, kEnd once every record has been
  // handed out (a text with only a header gives no piece), or kError when the
  // reader stops on an error (the caller then reads the text whole). After
  // kEnd or kError it must not be called again. Reads one record past the
  // piece, so that the last piece can take the empty lines after it.
  Cut Next(WalletChunk* piece);

 private:
  std::string_view text_;
  std::size_t per_piece_;
  CsvReader reader_;
  CsvRecord record_;
  std::string_view header_;
  std::size_t begin_ = 0;  // where the next piece starts
  bool carried_ = false;   // the next piece's first record is already read
  bool ended_ = false;     // the last piece has been handed out
};

}  // namespace kestrune::shell
