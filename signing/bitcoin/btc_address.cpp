/*
 * Recognizes an output script by its exact length and fixed opcode bytes and encodes the hash or
 * program inside as address text. BtcAddressOfScript serves the display side, and a script of
 * another shape gives nothing. P2wpkhKeyHash and Hash160 serve key matching: one takes the hash
 * out of a script, the other makes it from a public key, and equal results mean that the key can
 * spend the output.
 */
#include "bitcoin/btc_address.h"

#include <algorithm>
#include <vector>

#include "common/base58.h"
#include "common/bech32.h"
#include "common/ripemd160.h"
#include "common/sha256.h"

namespace kestrune::signing {

namespace {

std::string Base58Check(std::uint8_t version, std::span<const std::uint8_t> hash) {
  std::vector<std::uint8_t> payload{version};
  payload.insert(payload.end(), hash.begin(), hash.end());
  const auto text = Base58CheckEncode(payload);
  return std::string(text.begin(), text.end());
}

}  // namespace

const char* BtcNetworkName(BtcNetwork network) {
  return network == BtcNetwork::kMain ? "主网" : "测试网";
}

std::optional<std::string> BtcAddressOfScript(std::span<const std::uint8_t> s, BtcNetwork network) {
  const bool main = network == BtcNetwork::kMain;
  const std::size_t n = s.size();
  // Witness programs: a version opcode (OP_0, OP_1..OP_16) then one push of
  // 2..40 bytes; version 0 takes only 20 or 32.
  if (n >= 4 && n <= 42 && (s[0] == 0x00 || (s[0] >= 0x51 && s[0] <= 0x60)) && s[1] == n - 2 &&
      s[1] >= 2) {
    // OP_1 is 0x51, so 0x51 gives version 1 and 0x60 gives 16; OP_0 lies outside that run.
    const std::uint8_t version = s[0] == 0x00 ? 0 : static_cast<std::uint8_t>(s[0] - 0x50);
    if (version == 0 && s[1] != 20 && s[1] != 32) return std::nullopt;
    return SegwitAddress(main ? "bc" : "tb", version, s.subspan(2));
  }
  if (n == 25 && s[0] == 0x76 && s[1] == 0xA9 && s[2] == 0x14 && s[23] == 0x88 && s[24] == 0xAC) {
    return Base58Check(main ? 0x00 : 0x6F, s.subspan(3, 20));
  }
  // P2SH is OP_HASH160, a 20-byte push and OP_EQUAL: 2 + 20 + 1 = 23 bytes.
  if (n == 23 && s[0] == 0xA9 && s[1] == 0x14 && s[22] == 0x87) {
    return Base58Check(main ? 0x05 : 0xC4, s.subspan(2, 20));
  }
  return std::nullopt;
}

std::optional<std::array<std::uint8_t, 20>> P2wpkhKeyHash(std::span<const std::uint8_t> script) {
  // The exact size makes the copy below fill all 20 bytes.
  if (script.size() != 22 || script[0] != 0x00 || script[1] != 0x14) return std::nullopt;
  std::array<std::uint8_t, 20> hash;
  std::copy(script.begin() + 2, script.end(), hash.begin());
  return hash;
}

std::array<std::uint8_t, 20> Hash160(std::span<const std::uint8_t> data) {
  const auto sha = Sha256(data);
  return Ripemd160(sha);
}

}  // namespace kestrune::signing
