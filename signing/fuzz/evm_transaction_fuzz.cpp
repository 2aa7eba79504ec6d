// Fuzzes the EVM unsigned-transaction reader and the review. Beyond not
// crashing, an accepted form must be canonical: its kept fields, framed
// again, give back the very bytes read (typed forms), so no two byte texts
// can stand for the same transaction under review.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "evm/evm_review.h"
#include "evm/evm_transaction.h"
#include "evm/rlp.h"

using namespace kestrune::signing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = ReadEvmTransaction({data, size});
  if (IsRefused(read)) return 0;
  const EvmTransaction& tx = std::get<EvmTransaction>(read);
  if (tx.kind != EvmTxKind::kLegacy) {
    std::vector<std::uint8_t> again = {data[0]};
    AppendRlpListPrefix(again, tx.keptFields.size());
    again.insert(again.end(), tx.keptFields.begin(), tx.keptFields.end());
    if (again != tx.unsignedBytes) std::abort();
  }
  EvmAddress sender{};
  (void)EvmReviewText(ReviewEvmTransaction(tx, sender));
  return 0;
}
