/*
 * Reads and writes the Bitcoin wire format. BtcReader holds the unread rest of a buffer and its
 * reads all go through Take, which does the bounds check; the Append functions are the writing
 * side of the same encodings. ReadBtcTransaction is strict about lengths, counts and leftover
 * bytes, and WriteBtcTransaction produces the bytes that BtcTxid hashes.
 */
#include "bitcoin/btc_transaction.h"

#include <algorithm>
#include <string>

#include "common/hex.h"
#include "common/sha256.h"

namespace kestrune::signing {

std::optional<std::uint64_t> BtcReader::Uint(std::size_t bytes) {
  const auto taken = Take(bytes);
  if (!taken) return std::nullopt;
  std::uint64_t v = 0;
  // Folds from the last byte down, as the first is the least significant: 34 12 gives 0x1234. The
  // result holds 8 bytes, so a wider read would lose the high ones.
  for (std::size_t i = bytes; i-- > 0;) v = v << 8 | (*taken)[i];
  return v;
}

std::optional<std::uint64_t> BtcReader::CompactSize() {
  const auto first = Uint(1);
  if (!first) return std::nullopt;
  if (*first < 0xFD) return first;
  const std::size_t width = *first == 0xFD ? 2 : *first == 0xFE ? 4 : 8;
  const auto v = Uint(width);
  // The smallest value that needs this width. FD 10 00 encodes 16, which fits in one byte, and is
  // refused; FD FD 00 encodes 253 and passes.
  const std::uint64_t least = width == 2 ? 0xFD : width == 4 ? 0x10000 : 0x100000000;
  if (!v || *v < least) return std::nullopt;
  return v;
}

// Returns a view into the caller's buffer, not a copy, so the buffer must outlive it. A read that
// is too long consumes nothing.
std::optional<std::span<const std::uint8_t>> BtcReader::Take(std::size_t n) {
  if (n > rest_.size()) return std::nullopt;
  const auto taken = rest_.first(n);
  rest_ = rest_.subspan(n);
  return taken;
}

std::optional<BtcBytes> BtcReader::LengthPrefixed() {
  const auto n = CompactSize();
  // Compared as 64 bits before the cast to size_t, so a huge length cannot be cut down to a small
  // one. It also means the Take below cannot fail, and its result is used unchecked.
  if (!n || *n > rest_.size()) return std::nullopt;
  const auto taken = Take(static_cast<std::size_t>(*n));
  return BtcBytes(taken->begin(), taken->end());
}

void AppendCompactSize(BtcBytes& out, std::uint64_t n) {
  if (n < 0xFD) {
    out.push_back(static_cast<std::uint8_t>(n));
  } else if (n <= 0xFFFF) {
    out.push_back(0xFD);
    AppendUint(out, n, 2);
  } else if (n <= 0xFFFFFFFF) {
    out.push_back(0xFE);
    AppendUint(out, n, 4);
  } else {
    out.push_back(0xFF);
    AppendUint(out, n, 8);
  }
}

void AppendUint(BtcBytes& out, std::uint64_t v, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void AppendLengthPrefixed(BtcBytes& out, std::span<const std::uint8_t> bytes) {
  AppendCompactSize(out, bytes.size());
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// Parses in wire order and gives up at the first malformed part, so a partly filled transaction is
// not returned.
std::optional<BtcTransaction> ReadBtcTransaction(std::span<const std::uint8_t> bytes) {
  BtcReader r(bytes);
  BtcTransaction tx;
  const auto version = r.Uint(4);
  if (!version) return std::nullopt;
  tx.version = static_cast<std::uint32_t>(*version);
  auto inputs = r.CompactSize();
  bool segwit = false;
  // A zero where the input count belongs can only be the segwit marker here, because transactions
  // without inputs are not accepted. The real count follows the flag.
  if (inputs && *inputs == 0) {  // the marker; the flag must be 1
    const auto flag = r.Uint(1);
    if (!flag || *flag != 1) return std::nullopt;
    segwit = true;
    inputs = r.CompactSize();
  }
  // Each input takes at least 41 bytes: a count beyond what is left is malformed.
  if (!inputs || *inputs == 0 || *inputs > r.size() / 41) return std::nullopt;
  for (std::uint64_t i = 0; i < *inputs; ++i) {
    BtcTxIn in;
    const auto txid = r.Take(32);
    const auto index = r.Uint(4);
    auto script = r.LengthPrefixed();
    const auto sequence = r.Uint(4);
    // The four reads are checked together: after one fails the later ones may still advance the
    // reader, but the whole result is dropped.
    if (!txid || !index || !script || !sequence) return std::nullopt;
    std::copy(txid->begin(), txid->end(), in.prevTxid.begin());
    in.prevIndex = static_cast<std::uint32_t>(*index);
    in.scriptSig = std::move(*script);
    in.sequence = static_cast<std::uint32_t>(*sequence);
    tx.inputs.push_back(std::move(in));
  }
  const auto outputs = r.CompactSize();
  // An output takes at least 9 bytes, 8 of value and 1 of script length. With 100 bytes left, a
  // count above 11 is refused before the loop starts; dividing avoids an overflow that multiplying
  // the count could cause.
  if (!outputs || *outputs == 0 || *outputs > r.size() / 9) return std::nullopt;
  for (std::uint64_t i = 0; i < *outputs; ++i) {
    BtcTxOut out;
    const auto value = r.Uint(8);
    auto script = r.LengthPrefixed();
    if (!value || !script) return std::nullopt;
    out.value = *value;
    out.script = std::move(*script);
    tx.outputs.push_back(std::move(out));
  }
  if (segwit) {
    bool any = false;
    for (BtcTxIn& in : tx.inputs) {
      const auto items = r.CompactSize();
      // Each item takes at least its length byte, so this bounds the loop by the bytes left.
      if (!items || *items > r.size()) return std::nullopt;
      for (std::uint64_t i = 0; i < *items; ++i) {
        auto item = r.LengthPrefixed();
        if (!item) return std::nullopt;
        in.witness.push_back(std::move(*item));
      }
      any = any || !in.witness.empty();
    }
    // The segwit form with no witness at all does not round-trip: refused, as the network does.
    if (!any) return std::nullopt;
  }
  const auto lockTime = r.Uint(4);
  // Leftover bytes are an error: the input must be one transaction and nothing more.
  if (!lockTime || !r.empty()) return std::nullopt;
  tx.lockTime = static_cast<std::uint32_t>(*lockTime);
  return tx;
}

BtcBytes WriteBtcTransaction(const BtcTransaction& tx, bool withWitness) {
  // The marker and the witness section must appear together, so one flag decides both. Without a
  // witness the legacy form is written even when withWitness is set, since the reader refuses a
  // segwit form with none.
  const bool segwit =
      withWitness && std::any_of(tx.inputs.begin(), tx.inputs.end(),
                                 [](const BtcTxIn& in) { return !in.witness.empty(); });
  BtcBytes out;
  AppendUint(out, tx.version, 4);
  if (segwit) out.insert(out.end(), {0x00, 0x01});
  AppendCompactSize(out, tx.inputs.size());
  for (const BtcTxIn& in : tx.inputs) {
    out.insert(out.end(), in.prevTxid.begin(), in.prevTxid.end());
    AppendUint(out, in.prevIndex, 4);
    AppendLengthPrefixed(out, in.scriptSig);
    AppendUint(out, in.sequence, 4);
  }
  AppendCompactSize(out, tx.outputs.size());
  for (const BtcTxOut& o : tx.outputs) {
    AppendUint(out, o.value, 8);
    AppendLengthPrefixed(out, o.script);
  }
  // Once the form is segwit every input gets a stack, an empty one written as a count of 0; the
  // stacks carry no index and are matched to inputs by position.
  if (segwit) {
    for (const BtcTxIn& in : tx.inputs) {
      AppendCompactSize(out, in.witness.size());
      for (const BtcBytes& item : in.witness) AppendLengthPrefixed(out, item);
    }
  }
  AppendUint(out, tx.lockTime, 4);
  return out;
}

BtcHash DoubleSha256(std::span<const std::uint8_t> data) {
  const auto once = Sha256(data);
  return Sha256(once);
}

BtcHash BtcTxid(const BtcTransaction& tx) { return DoubleSha256(WriteBtcTransaction(tx, false)); }

std::string BtcTxidText(const BtcHash& txid) {
  BtcHash reversed;
  // Reverses a copy, so the caller's hash stays in serialization order.
  std::reverse_copy(txid.begin(), txid.end(), reversed.begin());
  return HexEncode(reversed);
}

}  // namespace kestrune::signing
