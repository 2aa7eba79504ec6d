// Joins the recovered-key file texts of consecutive chunks of one wallet data
// file, in file order, into the one text a single core call gives: one
// header, every chunk's key records, one tip line.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "bridge/core_bridge.h"
#include "common/secure.h"

namespace kestrune::shell {

class KeyFileJoin {
 public:
  // `wallet_bytes`: the bytes of the whole wallet data file text, from which
  // the joined text's size is foreseen once the first chunk is in.
  explicit KeyFileJoin(std::size_t wallet_bytes) : wallet_bytes_(wallet_bytes) {}

  // Adds the next chunk's successful result (made from `chunk_bytes` bytes of
  // the wallet text) and wipes its text: its key records go straight into
  // the joined text while the size foreseen holds them, and wait for Finish
  // after that. Returns false when the text is not framed by the key file's
  // header and tip (the join is then of no use).
  bool Add(RecoverResult result, std::size_t chunk_bytes);

  // The joined result, with the first chunk's messages; nothing when no
  // chunk was added. Every chunk's text is wiped by then.
  std::optional<RecoverResult> Finish();

 private:
  std::size_t wallet_bytes_;
  bool started_ = false;
  RecoverResult joined_;               // its text without the tip so far
  std::vector<SecureString> waiting_;  // added after the first that did not fit
  std::size_t waiting_bytes_ = 0;      // of their key records
};

}  // namespace kestrune::shell
