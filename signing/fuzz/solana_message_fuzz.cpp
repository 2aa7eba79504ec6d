// Fuzzes the Solana message reader and the review: an accepted message
// must review without reading past its keys, and keep its bytes as given
// (they are what is signed).
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "solana/solana_message.h"
#include "solana/solana_review.h"

using namespace kestrune::signing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = ReadSolanaMessage({data, size});
  if (IsRefused(read)) return 0;
  const SolanaMessage& m = std::get<SolanaMessage>(read);
  if (m.bytes.size() != size || !std::equal(m.bytes.begin(), m.bytes.end(), data)) std::abort();
  (void)SolanaReviewText(ReviewSolanaMessage(m));
  return 0;
}
