// Fuzzes the Tron protobuf reader and the review. Beyond not crashing, an
// accepted transaction must round-trip through the raw_data check: the
// raw_data written from the decoded fields, with the bytes and their txID,
// is taken as matching, so the check can never refuse what the reader
// itself shows.
#include <cstdint>
#include <cstdlib>

#include "common/hex.h"
#include "tron/tron_review.h"
#include "tron/tron_transaction.h"
#include "tron/tronweb_transaction.h"

using namespace kestrune::signing;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read = ReadTronTransaction({data, size});
  if (IsRefused(read)) return 0;
  const TronTransaction& tx = std::get<TronTransaction>(read);
  nlohmann::ordered_json object;
  object["txID"] = kestrune::HexEncode(tx.txId);
  object["raw_data"] = TronRawDataJson(tx);
  object["raw_data_hex"] = kestrune::HexEncode(tx.raw);
  const auto again = ReadTronWebTransaction(object);
  if (IsRefused(again) || std::get<TronTransaction>(again).raw != tx.raw) std::abort();
  (void)TronReviewText(ReviewTronTransaction(tx));
  return 0;
}
