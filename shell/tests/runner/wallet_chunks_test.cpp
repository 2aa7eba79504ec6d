// The cutter against texts whose record boundaries are not line boundaries:
// each piece must hold whole records, the pieces must cover the text after
// the header byte for byte, and a text the reader refuses must be refused.
#include "runner/wallet_chunks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune::shell {
namespace {

// What one run over a text gave. The loop in CutAll ends only when last is no longer kPiece.
struct Cutting {
  std::string header;
  std::vector<WalletChunk> pieces;
  WalletCutter::Cut last = WalletCutter::Cut::kPiece;
};

// Drives the cutter in the order it needs: the header first, then Next until it stops giving
// pieces. A refused header is reported as kError with no pieces, like a refusal further on.
Cutting CutAll(std::string_view text, std::size_t per_piece) {
  WalletCutter cutter(text, per_piece);
  Cutting out;
  if (!cutter.ReadHeader()) {
    out.last = WalletCutter::Cut::kError;
    return out;
  }
  out.header = std::string(cutter.header());
  for (;;) {
    WalletChunk piece;
    out.last = cutter.Next(&piece);
    if (out.last != WalletCutter::Cut::kPiece) return out;
    // Pieces handed out before an error are kept, since the refusal test counts them.
    out.pieces.push_back(piece);
  }
}

TEST(WalletCutter, CutsAfterWholeRecordsAndCoversTheText) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t per_piece;
    std::vector<std::string> pieces;  // their bytes
    std::vector<std::size_t> counts;
  };
  // In the case of empty lines, the one before "h,x" belongs to the header, those before "1,a" and
  // "2,b" open their pieces, and the two at the end close the last piece, as no record follows
  // them.
  const Case cases[] = {
      {"plain lines, the last piece shorter",
       "h,x\n1,a\n2,b\n3,c\n",
       2,
       {"1,a\n2,b\n", "3,c\n"},
       {2, 1}},
      {"CR LF line ends and no final line end",
       "h,x\r\n1,a\r\n2,b\r\n3,c",
       1,
       {"1,a\r\n", "2,b\r\n", "3,c"},
       {1, 1, 1}},
      {"a quoted field with line breaks across a cut",
       "h,x\n\"1\n\n2\",a\n\"3\r\n\",b\n4,c\n",
       1,
       {"\"1\n\n2\",a\n", "\"3\r\n\",b\n", "4,c\n"},
       {1, 1, 1}},
      {"empty lines go to the piece after them, the last ones to the last piece",
       "\nh,x\n\n1,a\n\n2,b\n\n\r\n",
       1,
       {"\n1,a\n", "\n2,b\n\n\r\n"},
       {1, 1}},
      {"a full last piece takes the empty lines after it",
       "h,x\n1,a\n2,b\n\n",
       2,
       {"1,a\n2,b\n\n"},
       {2}},
      {"a byte order mark stays in the header", "\xEF\xBB\xBFh,x\n1,a\n", 5, {"1,a\n"}, {1}},
      {"only a header", "h,x\n", 3, {}, {}},
  };
  for (const Case& c : cases) {
    const Cutting cut = CutAll(c.text, c.per_piece);
    EXPECT_EQ(cut.last, WalletCutter::Cut::kEnd) << c.label;
    // Starting from the header makes the comparison cover the whole text: a byte lost, doubled or
    // moved at a cut breaks it.
    std::string joined = cut.header;
    std::vector<std::string> pieces;
    std::vector<std::size_t> counts;
    for (const WalletChunk& p : cut.pieces) {
      joined += p.records;
      pieces.emplace_back(p.records);
      counts.push_back(p.count);
    }
    EXPECT_EQ(joined, c.text) << c.label;
    EXPECT_EQ(pieces, c.pieces) << c.label;
    EXPECT_EQ(counts, c.counts) << c.label;
  }
}

TEST(WalletCutter, RefusesWhatTheReaderRefuses) {
  struct Case {
    const char* label;
    std::string text;
    std::size_t pieces_before;  // handed out before the refusal
  };
  // With two records a piece, the open quote spoils only the second piece, so one was handed out.
  // In the second case the bad record follows the full piece directly and yet none came out: the
  // record after a full piece is read before that piece is given.
  const Case cases[] = {
      {"a quote still open at the end", "h,x\n1,a\n2,b\n3,c\n\"4,d\n", 1},
      {"a record with a field too many right after a full piece", "h,x\n1,a\n2,b\n3,c,d\n", 0},
      {"a bare quote in the first piece", "h,x\n1\"2,a\n", 0},
  };
  for (const Case& c : cases) {
    const Cutting cut = CutAll(c.text, 2);
    EXPECT_EQ(cut.last, WalletCutter::Cut::kError) << c.label;
    EXPECT_EQ(cut.pieces.size(), c.pieces_before) << c.label;
  }
  // An empty text is an error, while a header with no records ends normally with no pieces.
  EXPECT_EQ(CutAll("", 2).last, WalletCutter::Cut::kError) << "no header";
}

}  // namespace
}  // namespace kestrune::shell
