// Fuzzes the PSBT reader, the review and the writer: an accepted PSBT must
// write back to exactly its bytes (every pair kept as read, so the signed
// output differs only where an input was signed), review without reading
// past its maps, and give a BIP 143 digest for every input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "bitcoin/btc_review.h"
#include "bitcoin/btc_signer.h"
#include "bitcoin/psbt.h"

using namespace kestrune::signing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = ReadPsbt({data, size});
  if (IsRefused(read)) return 0;
  const Psbt& psbt = std::get<Psbt>(read);
  const BtcBytes written = WritePsbt(psbt);
  if (written.size() != size || !std::equal(written.begin(), written.end(), data)) std::abort();
  if (psbt.inputs.size() != psbt.unsignedTx.inputs.size() ||
      psbt.outputs.size() != psbt.unsignedTx.outputs.size()) {
    std::abort();
  }
  // Every address counts as the wallet's: the review's own-input and change paths run.
  const auto reviewed = ReviewPsbt(psbt, BtcNetwork::kMain, [](std::string_view) { return true; });
  if (IsRefused(reviewed)) return 0;
  (void)BtcReviewText(std::get<BtcReview>(reviewed));
  const Bip143Shared shared = Bip143SharedOf(psbt.unsignedTx);
  for (std::size_t i = 0; i < psbt.inputs.size(); ++i) {
    const auto spent = PsbtSpentOutput(psbt, i);
    if (!spent) std::abort();  // the review refuses an input of unknown amount
    (void)Bip143Digest(psbt.unsignedTx, shared, i, {}, spent->value);
  }
  return 0;
}
