/*
 * Derives Tron addresses from secp256k1 keys and converts them to and from Base58Check text. A
 * secret key is first turned into its public key, so both kinds of key share one derivation.
 * Parsing checks length, prefix and checksum before it returns an address.
 */
#include "tron/tron_address.h"

#include <secp256k1.h>

#include <algorithm>

#include "common/base58.h"
#include "common/keccak256.h"
#include "common/sha256.h"
#include "shared/secp256k1_context.h"

namespace kestrune::signing {

std::string TronAddressText(const TronAddress& address) {
  const SecureString text = Base58CheckEncode(address);
  return std::string(text.begin(), text.end());
}

std::optional<TronAddress> ParseTronAddress(std::string_view text) {
  const auto bytes = Base58Decode(text);
  // 25 bytes are the 21 of the address and a 4-byte checksum, the start of a double SHA-256.
  if (!bytes || bytes->size() != 25 || (*bytes)[0] != 0x41) return std::nullopt;
  TronAddress address;
  std::copy(bytes->begin(), bytes->begin() + 21, address.begin());
  const auto check = Sha256(Sha256(address));
  if (!std::equal(check.begin(), check.begin() + 4, bytes->begin() + 21)) return std::nullopt;
  return address;
}

std::optional<TronAddress> TronAddressOfKey(const SecureBytes& key) {
  if (key.size() != 32) return std::nullopt;
  secp256k1_pubkey pub;
  if (!secp256k1_ec_pubkey_create(SigningContext(), &pub, key.data())) return std::nullopt;
  return TronAddressOfPublicKey(pub);
}

TronAddress TronAddressOfPublicKey(const secp256k1_pubkey& publicKey) {
  // sec[0] is the 0x04 tag of the uncompressed form, so the hash starts at sec + 1.
  std::uint8_t sec[65];
  std::size_t size = sizeof sec;
  secp256k1_ec_pubkey_serialize(SigningContext(), sec, &size, &publicKey,
                                SECP256K1_EC_UNCOMPRESSED);
  // Keccak-256 of the 64 coordinate bytes; its last 20 bytes follow 0x41.
  const auto h = Keccak256(std::span<const std::uint8_t>(sec + 1, 64));
  TronAddress address;
  address[0] = 0x41;
  std::copy(h.begin() + 12, h.end(), address.begin() + 1);
  return address;
}

}  // namespace kestrune::signing
