// Cuts a wallet data file text into chunks of whole records, so that parts of
// one recovery can run apart.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrune::shell {

// Consecutive records of the text, as its bytes (with the empty lines between
// them), and how many records they hold.
struct WalletChunk {
  std::string_view records;
  std::size_t count = 0;
};

// The header line (with any empty lines before it and its line end) and the
// chunks, which follow each other in the text and reach its end.
struct WalletChunks {
  std::string_view header;
  std::vector<WalletChunk> chunks;
  std::size_t records = 0;  // in all chunks
};

// Reads `text` with the common CSV reader, so a quoted field with line breaks
// stays in one chunk, and cuts it after every `per_chunk` records (not 0);
// the header line followed by one chunk's bytes is a wallet data file of its
// own. Returns the views into `text`, which must outlive them, or nothing
// when the reader stops on an error (the caller then reads the text whole).
// A text with only a header gives no chunk.
std::optional<WalletChunks> SplitWallet(std::string_view text, std::size_t per_chunk);

}  // namespace kestrune::shell
