/*
 * Writes Bech32 and Bech32m text: hrp, the separator 1, the data as 5-bit characters and six
 * checksum characters. SegwitAddress regroups the program's bytes with ConvertBits8To5, puts the
 * version in front and picks the checksum constant, while Bech32Encode takes ready 5-bit values.
 * Both end in EncodeWithConstant, which feeds PolyMod one symbol at a time, in order.
 */
#include "common/bech32.h"

namespace kestrune {

namespace {

constexpr std::string_view kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

// chk holds 30 bits: the top five are shifted out, and each one that is set xors in its generator,
// which keeps the state a remainder.
std::uint32_t PolyMod(std::uint32_t chk, std::uint8_t value) {
  static constexpr std::uint32_t kGen[5] = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa, 0x3d4233dd,
                                            0x2a1462b3};
  const std::uint32_t top = chk >> 25;
  chk = ((chk & 0x1ffffff) << 5) ^ value;
  for (int i = 0; i < 5; ++i) {
    if ((top >> i) & 1) chk ^= kGen[i];
  }
  return chk;
}

// The checksum's final xor: 1 for Bech32 (BIP173), Bech32m's constant
// (BIP350) for segwit versions 1 and up.
std::string EncodeWithConstant(std::string_view hrp, std::span<const std::uint8_t> values,
                               std::uint32_t constant) {
  // Checksum over the expanded hrp (high bits, 0, low bits), the values and
  // six zero values, xored with the constant.
  std::uint32_t chk = 1;
  for (char c : hrp) chk = PolyMod(chk, static_cast<std::uint8_t>(c) >> 5);
  chk = PolyMod(chk, 0);
  for (char c : hrp) chk = PolyMod(chk, static_cast<std::uint8_t>(c) & 31);
  for (std::uint8_t v : values) chk = PolyMod(chk, v);
  for (int i = 0; i < 6; ++i) chk = PolyMod(chk, 0);
  chk ^= constant;

  std::string out(hrp);
  out.reserve(hrp.size() + 1 + values.size() + 6);
  out.push_back('1');
  // Values must be below 32, as they index the 32 characters of kCharset directly.
  for (std::uint8_t v : values) out.push_back(kCharset[v]);
  for (int i = 0; i < 6; ++i) out.push_back(kCharset[(chk >> (5 * (5 - i))) & 31]);
  return out;
}

}  // namespace

std::string Bech32Encode(std::string_view hrp, std::span<const std::uint8_t> values) {
  return EncodeWithConstant(hrp, values, 1);
}

std::vector<std::uint8_t> ConvertBits8To5(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve((bytes.size() * 8 + 4) / 5);
  std::uint32_t acc = 0;
  int bits = 0;
  // Old bits may overflow out of acc: at most 12 low bits are still needed. The single byte 0xFF
  // gives 31, then its last three bits are padded to 11100, which is 28.
  for (std::uint8_t b : bytes) {
    acc = (acc << 8) | b;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 31));
    }
  }
  if (bits > 0) out.push_back(static_cast<std::uint8_t>((acc << (5 - bits)) & 31));
  return out;
}

std::string SegwitAddress(std::string_view hrp, std::uint8_t version,
                          std::span<const std::uint8_t> program) {
  std::vector<std::uint8_t> values{version};
  const auto groups = ConvertBits8To5(program);
  values.insert(values.end(), groups.begin(), groups.end());
  return EncodeWithConstant(hrp, values, version == 0 ? 1 : 0x2bc830a3);
}

}  // namespace kestrune
