/*
 * Parses a version 0 PSBT into its maps and writes maps back to bytes, with base64 on either side.
 * One BtcReader moves forward through the magic, the global map, then one map per input and per
 * output of the unsigned transaction, so the global map has to come first to tell how many follow.
 * ReadMap checks the keys of each map, and DecodeInput then fills typed fields beside an input's
 * raw pairs. Writing uses the raw pairs alone, so a change made only to a decoded field does not
 * reach the output.
 */
#include "bitcoin/psbt.h"

#include <sodium.h>

#include <algorithm>
#include <set>

namespace kestrune::signing {

namespace {

Refused Malformed(const std::string& what) { return Refused{"PSBT 无效：" + what}; }

enum class Map { kGlobal, kInput, kOutput };

const char* MapName(Map map) {
  return map == Map::kGlobal ? "全局" : map == Map::kInput ? "输入" : "输出";
}

// What a known key type carries after its type byte: nothing, a public key
// (33 or 65 bytes), or exactly n bytes.
struct KeyShape {
  std::uint8_t type;
  int keyData;  // 0: none; -1: a public key; n > 0: n bytes; -2: any length of at least 1
};

// The version 0 key types of each map (BIP 174, 371 for Taproot, 373 for
// MuSig2 is not taken). Version 2's types (inputs' previous txid, amounts
// and such) are not version 0's and are refused.
constexpr KeyShape kGlobalKeys[] = {{0x00, 0}, {0x01, 78}, {0xFB, 0}};
constexpr KeyShape kInputKeys[] = {{0x00, 0},  {0x01, 0},  {0x02, -1}, {0x03, 0},  {0x04, 0},
                                   {0x05, 0},  {0x06, -1}, {0x07, 0},  {0x08, 0},  {0x09, 0},
                                   {0x0A, 20}, {0x0B, 32}, {0x0C, 20}, {0x0D, 32}, {0x13, 0},
                                   {0x14, 64}, {0x15, -2}, {0x16, 32}, {0x17, 0},  {0x18, 0}};
constexpr KeyShape kOutputKeys[] = {{0x00, 0}, {0x01, 0}, {0x02, -1},
                                    {0x05, 0}, {0x06, 0}, {0x07, 32}};

// Needs a non-empty key, since the type is read from key[0]; ReadMap has already returned on an
// empty one. Proprietary keys pass before the table lookup, so their key data is not checked at
// all.
std::optional<Refused> CheckKey(Map map, const BtcBytes& key) {
  const std::uint8_t type = key[0];
  if (type == kPsbtProprietary) return std::nullopt;
  std::span<const KeyShape> shapes = map == Map::kGlobal  ? std::span<const KeyShape>(kGlobalKeys)
                                     : map == Map::kInput ? std::span<const KeyShape>(kInputKeys)
                                                          : std::span<const KeyShape>(kOutputKeys);
  const auto it =
      std::find_if(shapes.begin(), shapes.end(), [&](const KeyShape& s) { return s.type == type; });
  const std::string name = std::string(MapName(map)) + "键类型 " + std::to_string(type);
  if (it == shapes.end()) return Malformed("未知的" + name);
  const std::size_t data = key.size() - 1;
  // The type byte is not counted: an input's 0x02 key of 34 bytes leaves 33, a compressed public
  // key, and passes, while a 0x00 key with even one byte after the type is refused.
  const bool ok = it->keyData == 0    ? data == 0
                  : it->keyData == -1 ? data == 33 || data == 65
                  : it->keyData == -2 ? data >= 1
                                      : data == static_cast<std::size_t>(it->keyData);
  if (!ok) return Malformed(name + " 的键长度不对");
  return std::nullopt;
}

// Reads one map's pairs up to its 0x00 separator.
Outcome<std::vector<PsbtPair>> ReadMap(BtcReader& r, Map map, std::size_t& proprietary) {
  std::vector<PsbtPair> pairs;
  // Holds whole keys, not types: two partial signatures (0x02) for different public keys may share
  // a map, but the same type and key data twice may not.
  std::set<BtcBytes> seen;
  for (;;) {
    auto key = r.LengthPrefixed();
    if (!key) return Malformed(std::string(MapName(map)) + "映射不完整");
    // The separator 0x00 reads as a key of length zero. Only this ends a map well, so input that
    // runs out before it is refused instead of giving a shorter map.
    if (key->empty()) return pairs;
    // Key types are CompactSize; no known type needs more than one byte.
    if ((*key)[0] >= 0xFD) return Malformed("未知的" + std::string(MapName(map)) + "键类型");
    if (auto refused = CheckKey(map, *key)) return *refused;
    if (!seen.insert(*key).second) {
      return Malformed(std::string(MapName(map)) + "键重复（类型 " + std::to_string((*key)[0]) +
                       "）");
    }
    auto value = r.LengthPrefixed();
    if (!value) return Malformed(std::string(MapName(map)) + "映射的值不完整");
    // Adds 1 or 0. It has to come before the push_back, which moves the key away. The caller
    // passes the same counter for each map, so it totals the whole PSBT.
    proprietary += (*key)[0] == kPsbtProprietary;
    pairs.push_back({std::move(*key), std::move(*value)});
  }
}

std::optional<BtcTxOut> ReadTxOut(std::span<const std::uint8_t> bytes) {
  BtcReader r(bytes);
  const auto value = r.Uint(8);
  auto script = r.LengthPrefixed();
  // The script must end exactly where the value ends; leftover bytes make the output invalid.
  if (!value || !script || !r.empty()) return std::nullopt;
  return BtcTxOut{*value, std::move(*script)};
}

std::optional<std::vector<BtcBytes>> ReadWitness(std::span<const std::uint8_t> bytes) {
  BtcReader r(bytes);
  const auto items = r.CompactSize();
  // Each item takes at least its own length byte, so a count above the number of bytes cannot be
  // met. Three bytes that claim 1000 items are refused here, before the loop.
  if (!items || *items > bytes.size()) return std::nullopt;
  std::vector<BtcBytes> witness;
  for (std::uint64_t i = 0; i < *items; ++i) {
    auto item = r.LengthPrefixed();
    if (!item) return std::nullopt;
    witness.push_back(std::move(*item));
  }
  if (!r.empty()) return std::nullopt;
  return witness;
}

// Decodes the input pairs the signer and the review use.
std::optional<Refused> DecodeInput(PsbtInput& in) {
  // The types decoded into fields here carry no key data, and ReadMap refuses repeated keys, so no
  // field is set twice.
  for (const PsbtPair& p : in.pairs) {
    switch (p.key[0]) {
      case kPsbtInNonWitnessUtxo:
        in.nonWitnessUtxo = ReadBtcTransaction(p.value);
        if (!in.nonWitnessUtxo) return Malformed("non_witness_utxo 不是有效的交易");
        break;
      case kPsbtInWitnessUtxo:
        in.witnessUtxo = ReadTxOut(p.value);
        if (!in.witnessUtxo) return Malformed("witness_utxo 不是有效的交易输出");
        break;
      case kPsbtInSighashType:
        if (p.value.size() != 4) return Malformed("sighash 类型的长度不对");
        in.sighashType = 0;
        // The value is little-endian, so the loop goes from the last byte to the first: 81 00 00
        // 00 gives 0x81. The assignment of 0 above gives the optional a value to shift into, and
        // testing b before the decrement ends the loop at index 0 without wrapping.
        for (std::size_t b = 4; b-- > 0;) *in.sighashType = *in.sighashType << 8 | p.value[b];
        break;
      case kPsbtInFinalScriptSig:
        in.finalScriptSig = p.value;
        break;
      case kPsbtInFinalScriptWitness:
        in.finalScriptWitness = ReadWitness(p.value);
        if (!in.finalScriptWitness) return Malformed("final_scriptwitness 无效");
        break;
      case kPsbtInPartialSig:
        // Only the length is checked; the signature itself stays in the raw pairs, with its public
        // key in the pair's key.
        if (p.value.size() < 9 || p.value.size() > 74) return Malformed("部分签名的长度不对");
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

Outcome<Psbt> ReadPsbt(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t kMagic[] = {'p', 's', 'b', 't', 0xFF};
  BtcReader r(bytes);
  const auto magic = r.Take(sizeof kMagic);
  // A text shorter than the magic makes Take give nothing, which is tested before the comparison
  // touches it.
  if (!magic || !std::equal(magic->begin(), magic->end(), kMagic)) {
    return Malformed("开头不是 psbt 标记");
  }
  Psbt psbt;
  auto global = ReadMap(r, Map::kGlobal, psbt.proprietaryPairs);
  if (IsRefused(global)) return std::get<Refused>(global);
  psbt.global = std::move(std::get<std::vector<PsbtPair>>(global));
  std::optional<BtcTransaction> tx;
  for (const PsbtPair& p : psbt.global) {
    // The version pair may be absent, which counts as version 0. When present it must be exactly
    // four zero bytes.
    if (p.key[0] == 0xFB) {
      const bool zero = p.value.size() == 4 && std::all_of(p.value.begin(), p.value.end(),
                                                           [](std::uint8_t b) { return b == 0; });
      if (!zero) return Malformed("只支持 PSBT 版本 0");
    }
    if (p.key[0] == kPsbtGlobalUnsignedTx) {
      tx = ReadBtcTransaction(p.value);
      if (!tx) return Malformed("未签名交易无效");
      // The segwit form of a transaction without witnesses is refused when
      // read, so a parsed transaction here has none.
      for (const BtcTxIn& in : tx->inputs) {
        if (!in.scriptSig.empty() || !in.witness.empty()) {
          return Malformed("未签名交易的输入带有脚本或见证");
        }
      }
    }
  }
  // Tested after the loop because the pairs of the global map may come in any order.
  if (!tx) return Malformed("缺少未签名交易");
  psbt.unsignedTx = std::move(*tx);
  // The unsigned transaction sets the number of maps: two inputs and one output mean three more
  // maps after the global one. If there are too few, ReadMap runs out of bytes and refuses.
  for (std::size_t i = 0; i < psbt.unsignedTx.inputs.size(); ++i) {
    auto pairs = ReadMap(r, Map::kInput, psbt.proprietaryPairs);
    if (IsRefused(pairs)) return std::get<Refused>(pairs);
    PsbtInput in;
    in.pairs = std::move(std::get<std::vector<PsbtPair>>(pairs));
    if (auto refused = DecodeInput(in)) return *refused;
    psbt.inputs.push_back(std::move(in));
  }
  for (std::size_t i = 0; i < psbt.unsignedTx.outputs.size(); ++i) {
    auto pairs = ReadMap(r, Map::kOutput, psbt.proprietaryPairs);
    if (IsRefused(pairs)) return std::get<Refused>(pairs);
    psbt.outputs.push_back({std::move(std::get<std::vector<PsbtPair>>(pairs))});
  }
  // Also catches surplus maps, since nothing else would read them.
  if (!r.empty()) return Malformed("末尾有多余的字节");
  return psbt;
}

Outcome<Psbt> ReadPsbtBase64(std::string_view text) {
  // Four characters decode to three bytes; the extra 3 covers a last group that is not full and
  // keeps the buffer non-empty for an empty text.
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t size = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at the first character it cannot use and still reports
  // success, so end must also be compared with the end of the text. The null ignore list means
  // that spaces and line breaks are refused too.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return Refused{"psbt 不是有效的 base64"};
  }
  bytes.resize(size);
  return ReadPsbt(bytes);
}

BtcBytes WritePsbt(const Psbt& psbt) {
  BtcBytes out = {'p', 's', 'b', 't', 0xFF};
  const auto map = [&](const std::vector<PsbtPair>& pairs) {
    for (const PsbtPair& p : pairs) {
      AppendLengthPrefixed(out, p.key);
      AppendLengthPrefixed(out, p.value);
    }
    // Written for an empty map as well; without it the reader would take the next map's pairs as
    // part of this one.
    out.push_back(0x00);
  };
  map(psbt.global);
  for (const PsbtInput& in : psbt.inputs) map(in.pairs);
  for (const PsbtOutput& o : psbt.outputs) map(o.pairs);
  return out;
}

std::string PsbtBase64(std::span<const std::uint8_t> bytes) {
  // libsodium's length includes a terminating NUL: 3 bytes need 4 characters and so 5 places, of
  // which the last is cut off below.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

}  // namespace kestrune::signing
