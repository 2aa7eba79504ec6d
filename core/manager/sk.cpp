/*
 * Turns a 32-byte key into a chain's private key text, but only after rebuilding the record's
 * address from that same key. Each key formatter passes the result of its address builder to
 * Matched, together with a lambda that makes the key text. EVM, Tron and Bitcoin get their public
 * key through SecpKeyCheck, while Solana runs its own range checks before the Ed25519
 * multiplication. The address builders also work alone, when there is no address to compare with.
 */
#include "manager/sk.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "common/base58.h"
#include "common/bech32.h"
#include "common/hex.h"
#include "common/keccak256.h"
#include "common/ripemd160.h"
#include "common/sha256.h"
#include "crypto/ed25519.h"
#include "derr/err.h"
#include "manager/big.h"

namespace kestrune::manager {

namespace {

using crypto::secp256k1::PointXY;

// The secp256k1 key check: 32 bytes, 0 < a < n; returns a·G.
std::optional<PointXY> SecpKeyCheck(std::span<const std::uint8_t> key) {
  if (key.size() != 32) return std::nullopt;
  // Only the length is tested here; a key out of range shows up as an empty result from BaseMul,
  // which callers report as ErrNewEcdsaKey.
  return crypto::secp256k1::BaseMul(key.first<32>());
}

// The last 20 bytes of Keccak-256 over X ‖ Y.
std::array<std::uint8_t, 20> AccountOf(const PointXY& pub) {
  const auto h = Keccak256(pub);
  std::array<std::uint8_t, 20> account;
  std::copy(h.end() - 20, h.end(), account.begin());
  return account;
}

// The formatters' last steps: the rebuilt address's failure, else the
// comparison with address, else the key text that skText makes.
template <class SkText>
Result<SecureString> Matched(const Result<std::string>& rebuilt, std::string_view address,
                             SkText skText) {
  if (!rebuilt) return rebuilt.error();
  // skText runs only past this point, so no key text is made for a key that belongs to another
  // address.
  if (!addressEqual(rebuilt.value(), address)) return derr::ErrAddressNotMatch();
  return skText();
}

}  // namespace

bool addressEqual(std::string_view rebuilt, std::string_view address) {
  // sodium_memcmp reads the same number of bytes from both texts, so unequal lengths have to be
  // turned away first.
  if (rebuilt.size() != address.size()) return false;
  // An empty view may have no data to point at.
  if (rebuilt.empty()) return true;
  return sodium_memcmp(rebuilt.data(), address.data(), rebuilt.size()) == 0;
}

std::string eip55Address(std::span<const std::uint8_t, 20> account) {
  std::string hex = HexEncode(account);
  // The hash covers the 40 lower-case digits without "0x", and must be taken before the loop
  // starts changing their case.
  const auto h =
      Keccak256(std::span(reinterpret_cast<const std::uint8_t*>(hex.data()), hex.size()));
  for (std::size_t i = 0; i < 40; ++i) {
    // Digit i is paired with hash nibble i, high half first: i = 5 uses the low four bits of h[2].
    // Decimal digits sort below 'a' and stay as they are; a letter turns upper-case when its
    // nibble is 8 or more.
    const unsigned nibble = (i % 2 == 0) ? (h[i / 2] >> 4) : (h[i / 2] & 15);
    if (hex[i] >= 'a' && nibble >= 8) hex[i] = static_cast<char>(hex[i] - 'a' + 'A');
  }
  return "0x" + hex;
}

std::string getBase58AddressFromPublicKey(const PointXY& pub) {
  std::array<std::uint8_t, 21> payload;
  payload[0] = 0x41;
  const auto account = AccountOf(pub);
  std::copy(account.begin(), account.end(), payload.begin() + 1);
  const SecureString text = Base58CheckEncode(payload);
  return std::string(text.begin(), text.end());
}

Result<std::string> p2wpkhAddressFromProgram(std::span<const std::uint8_t> program,
                                             const BtcNetParams& net) {
  if (program.size() != 20) {
    return derr::Error::Lower("witness program must be 20 bytes for p2wpkh");
  }
  return SegwitAddress(net.bech32Hrp, 0, program);
}

Result<std::string> getBtcP2WPKHAddress(const PointXY& pub, const BtcNetParams& net) {
  std::array<std::uint8_t, 33> compressed;
  // pub[63] is the last byte of Y, so its low bit is Y's parity: an ending of 0x37 gives prefix
  // 0x03, an ending of 0x36 gives 0x02.
  compressed[0] = static_cast<std::uint8_t>(0x02 | (pub[63] & 1));
  std::copy(pub.begin(), pub.begin() + 32, compressed.begin() + 1);
  const auto program = Ripemd160(Sha256(compressed));
  return p2wpkhAddressFromProgram(program, net);
}

Result<std::string> evmAddressOfKey(std::span<const std::uint8_t> key) {
  const auto pub = SecpKeyCheck(key);
  if (!pub) return derr::ErrNewEcdsaKey();
  return eip55Address(AccountOf(*pub));
}

Result<std::string> tronAddressOfKey(std::span<const std::uint8_t> key) {
  const auto pub = SecpKeyCheck(key);
  if (!pub) return derr::ErrNewEcdsaKey();
  return getBase58AddressFromPublicKey(*pub);
}

Result<std::string> btcAddressOfKey(std::span<const std::uint8_t> key, const BtcNetParams& net) {
  const auto pub = SecpKeyCheck(key);
  if (!pub) return derr::ErrNewEcdsaKey();
  auto rebuilt = getBtcP2WPKHAddress(*pub, net);
  // Wrapped so that a failure to build the address stays distinct from a failed key check.
  if (!rebuilt) return derr::ErrGetBtcAddress(rebuilt.error().Text());
  return rebuilt;
}

Result<std::string> solAddressOfKey(std::span<const std::uint8_t> key) {
  static const SecureBytes kOrder = BigIntTo32Bytes(EdOrder());
  const char* failure = nullptr;
  crypto::ed25519::Encoding pub{};
  // The length test guards the 32-byte memcmp that follows. Key and order are both big-endian and
  // equally long, so comparing bytes compares the numbers; c stays in scope for the later
  // branches.
  if (key.size() != 32) {
    failure = "bad private scalar size";
  } else if (const int c = std::memcmp(key.data(), kOrder.data(), 32); c > 0) {
    failure = "not on subgroup (>N)";
  } else if (std::all_of(key.begin(), key.end(), [](std::uint8_t b) { return b == 0; })) {
    failure = "zero or negative scalar";
  } else if (c == 0) {
    // A key equal to l is accepted here, while the secp256k1 check refuses n. The encoding is y =
    // 1 in little-endian with a clear sign bit: 0x01, then the 31 zero bytes that pub started
    // with.
    pub[0] = 0x01;  // l·B is the identity point (0, 1).
  } else if (const auto p = crypto::ed25519::BaseMul(key.first<32>())) {
    pub = *p;
  } else {
    failure = "scalarbase mult failure to get pubkey";
  }
  if (failure != nullptr) {
    // Prints only the fixed failure text, never key bytes; the same text goes into the returned
    // error.
    std::printf("111 %s\n", failure);
    std::fflush(stdout);
    return derr::ErrGetEdwardKey(failure);
  }
  const SecureString text = Base58Encode(pub);
  return std::string(text.begin(), text.end());
}

Result<SecureString> bytesToEvmPrivateKey(std::span<const std::uint8_t> key,
                                          std::string_view address) {
  return Matched(evmAddressOfKey(key), address, [&] { return HexEncode<SecureString>(key); });
}

Result<SecureString> bytesToTronPrivateKey(std::span<const std::uint8_t> key,
                                           std::string_view address) {
  return Matched(tronAddressOfKey(key), address, [&] { return HexEncode<SecureString>(key); });
}

Result<SecureString> bytesToBtcPrivateKey(std::span<const std::uint8_t> key,
                                          std::string_view address, const BtcNetParams& net) {
  return Matched(btcAddressOfKey(key, net), address, [&] {
    // WIF: version byte, the key, 0x01 for a compressed public key.
    std::array<std::uint8_t, 34> payload;
    // The payload is 1 + 32 + 1 = 34 bytes. Matched calls this only after the key check has
    // passed, so key is known to be 32 bytes and the copy fits.
    payload[0] = net.wifVersion;
    std::copy(key.begin(), key.end(), payload.begin() + 1);
    payload[33] = 0x01;
    SecureString wif = Base58CheckEncode(payload);
    // A plain array keeps its bytes when it goes out of scope, so the key copy is wiped once the
    // text has been encoded.
    Wipe(payload.data(), payload.size());
    return wif;
  });
}

Result<SecureString> bytesToSolPrivateKey(std::span<const std::uint8_t> key,
                                          std::string_view address) {
  // Encodes the 32 key bytes alone, with no public key appended.
  return Matched(solAddressOfKey(key), address, [&] { return Base58Encode(key); });
}

}  // namespace kestrune::manager
