// Chain private key texts and address checks. Each key formatter rebuilds
// the public key from the key bytes, derives the chain's address text from
// it, and returns the private key text only when that address equals the
// record's address exactly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/secure.h"
#include "crypto/secp256k1.h"
#include "derr/result.h"

namespace kestrune::manager {

// A Bitcoin network parameter set: the Bech32 human-readable part of its
// addresses and the version byte of its WIF keys.
struct BtcNetParams {
  std::string_view bech32Hrp;
  std::uint8_t wifVersion;
};
inline constexpr BtcNetParams kBtcMainNet{"bc", 0x80};
inline constexpr BtcNetParams kBtcTestNet3{"tb", 0xEF};

// Address builders: the first steps of each key formatter below. key: the
// 32-byte big-endian address secret (other lengths fail the key check).
// Each returns the address text the chain's rules give for key, or the key
// check's (or address builder's) Err, as its formatter would.
Result<std::string> evmAddressOfKey(std::span<const std::uint8_t> key);
Result<std::string> tronAddressOfKey(std::span<const std::uint8_t> key);
Result<std::string> btcAddressOfKey(std::span<const std::uint8_t> key, const BtcNetParams& net);
// A failed key check also writes "111 <text>" to standard output.
Result<std::string> solAddressOfKey(std::span<const std::uint8_t> key);

// Key formatters. key: the 32-byte big-endian address secret (other lengths
// fail the key check); address: the record's address text, compared as raw
// bytes. Each returns the Sk text, or the first failing check's Err.

// EIP-55 address; Sk is the key as 64 lower-case hex digits.
Result<SecureString> bytesToEvmPrivateKey(std::span<const std::uint8_t> key,
                                          std::string_view address);
// Tron Base58Check address (version 0x41); Sk as for EVM.
Result<SecureString> bytesToTronPrivateKey(std::span<const std::uint8_t> key,
                                           std::string_view address);
// Segwit v0 P2WPKH address of net; Sk is the compressed WIF key of net.
Result<SecureString> bytesToBtcPrivateKey(std::span<const std::uint8_t> key,
                                          std::string_view address, const BtcNetParams& net);
// Solana address (Base58 of the RFC 8032 encoding of key·B, key read as the
// scalar itself); Sk is the Base58 text of the key bytes. A failed key check
// also writes "111 <text>" to standard output.
Result<SecureString> bytesToSolPrivateKey(std::span<const std::uint8_t> key,
                                          std::string_view address);

// Returns the Bech32 P2WPKH address of a secp256k1 public key (affine
// X ‖ Y) on net, or the address builder's error text.
Result<std::string> getBtcP2WPKHAddress(const crypto::secp256k1::PointXY& pub,
                                        const BtcNetParams& net);
// Returns the segwit v0 address of a 20-byte witness program, or the error
// text "witness program must be 20 bytes for p2wpkh".
Result<std::string> p2wpkhAddressFromProgram(std::span<const std::uint8_t> program,
                                             const BtcNetParams& net);
// Returns the Tron address of a secp256k1 public key (affine X ‖ Y).
std::string getBase58AddressFromPublicKey(const crypto::secp256k1::PointXY& pub);
// Returns "0x" and the EIP-55 mixed-case hex of a 20-byte account address.
std::string eip55Address(std::span<const std::uint8_t, 20> account);

// Returns true when both texts have the same length and bytes. Runs in time
// that depends on the lengths only.
bool addressEqual(std::string_view rebuilt, std::string_view address);

}  // namespace kestrune::manager
