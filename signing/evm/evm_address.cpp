/*
 * Converts addresses between text and 20 bytes, and derives one from a private key. Both
 * directions share one checksum rule: the parser renders the bytes it read with the same code that
 * prints addresses and compares the two.
 */
#include "evm/evm_address.h"

#include <secp256k1.h>

#include "common/hex.h"
#include "common/keccak256.h"
#include "shared/secp256k1_context.h"

namespace kestrune::signing {

namespace {

std::string Checksummed(std::string_view lowerHex) {
  const auto h =
      Keccak256({reinterpret_cast<const std::uint8_t*>(lowerHex.data()), lowerHex.size()});
  std::string out = "0x";
  for (std::size_t i = 0; i < lowerHex.size(); ++i) {
    // The hash is taken over the ASCII digits, not the address bytes, and digit i goes with nibble
    // i of it: digit 5 uses the low half of h[2].
    const int nibble = (i % 2 == 0) ? h[i / 2] >> 4 : h[i / 2] & 15;
    const char c = lowerHex[i];
    out.push_back(nibble >= 8 && c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return out;
}

}  // namespace

std::optional<EvmAddress> ParseEvmAddress(std::string_view text) {
  if (text.size() != 42 || !(text.starts_with("0x") || text.starts_with("0X"))) {
    return std::nullopt;
  }
  const std::string_view digits = text.substr(2);
  const auto bytes = HexDecode(digits);
  if (!bytes) return std::nullopt;
  bool lower = false, upper = false;
  for (const char c : digits) {
    lower |= c >= 'a' && c <= 'f';
    upper |= c >= 'A' && c <= 'F';
  }
  EvmAddress address;
  std::copy(bytes->begin(), bytes->end(), address.begin());
  // Text with letters of one case, or with no letters, skips the checksum.
  if (lower && upper && EvmAddressText(address).substr(2) != digits) return std::nullopt;
  return address;
}

std::string EvmAddressText(const EvmAddress& address) { return Checksummed(HexEncode(address)); }

std::optional<EvmAddress> EvmAddressOfKey(const SecureBytes& key) {
  if (key.size() != 32) return std::nullopt;
  secp256k1_pubkey pub;
  if (!secp256k1_ec_pubkey_create(SigningContext(), &pub, key.data())) return std::nullopt;
  std::uint8_t sec[65];
  std::size_t size = sizeof sec;
  secp256k1_ec_pubkey_serialize(SigningContext(), sec, &size, &pub, SECP256K1_EC_UNCOMPRESSED);
  // Skips sec[0], the format byte of an uncompressed key, leaving the 64 bytes of X and Y.
  const auto h = Keccak256(std::span<const std::uint8_t>(sec + 1, 64));
  EvmAddress address;
  std::copy(h.begin() + 12, h.end(), address.begin());
  return address;
}

}  // namespace kestrune::signing
