// Bitcoin addresses of output scripts, for the review and for finding the
// wallet's own inputs and change: P2WPKH (the wallet's own kind), P2WSH and
// Taproot (Bech32 / Bech32m), P2PKH and P2SH (Base58Check), on the main or
// the test network.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kestrune::signing {

enum class BtcNetwork { kMain, kTest };

// Returns the network's name for the review: "主网" or "测试网".
const char* BtcNetworkName(BtcNetwork network);

// Returns the address that script pays to on network, or nothing for a
// script with no address (OP_RETURN data, bare multisig, anything else).
std::optional<std::string> BtcAddressOfScript(std::span<const std::uint8_t> script,
                                              BtcNetwork network);

// Returns the 20-byte key hash of a P2WPKH script (0x00 0x14 <hash>), or
// nothing for any other script.
std::optional<std::array<std::uint8_t, 20>> P2wpkhKeyHash(std::span<const std::uint8_t> script);

// Returns HASH160 (RIPEMD-160 of SHA-256) of data.
std::array<std::uint8_t, 20> Hash160(std::span<const std::uint8_t> data);

}  // namespace kestrune::signing
