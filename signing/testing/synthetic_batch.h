// Batches made up for the signing benchmarks and for the tests of signing on
// many threads: keys from a fixed text, EIP-1559 transfers on BNB Smart
// Chain, and one PSBT spending many P2WPKH outputs. No real wallet's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/btc_address.h"
#include "bitcoin/btc_signer.h"
#include "bitcoin/btc_transaction.h"
#include "bitcoin/psbt.h"
#include "common/base58.h"
#include "common/bech32.h"
#include "common/hex.h"
#include "common/sha256.h"
#include "evm/evm_address.h"
#include "evm/rlp.h"

namespace kestrune::signing::synthetic {

struct Keys {
  std::vector<SecureBytes> secrets;
  std::vector<std::string> evmAddresses;  // one per secret
  std::vector<BtcSigningKey> btcKeys;     // one per secret, pointing into secrets
  // A recovered-key file with each secret twice: as evm-bsc and as btc--1.
  std::string keyFile = "Wallet,Chain,Address,Sk\n";
};

// Returns `count` keys, each SHA-256 of seed and its number.
inline Keys MakeKeys(std::size_t count, std::string_view seed) {
  Keys keys;
  keys.secrets.reserve(count);  // btcKeys point into it
  for (std::size_t i = 0; i < count; ++i) {
    const std::string text = std::string(seed) + " " + std::to_string(i);
    const auto k = Sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    const SecureBytes& secret = keys.secrets.emplace_back(k.begin(), k.end());
    keys.evmAddresses.push_back(EvmAddressText(EvmAddressOfKey(secret).value()));
    keys.btcKeys.push_back(BtcSigningKeyOf(secret).value());
    std::vector<std::uint8_t> wif = {0x80};
    wif.insert(wif.end(), k.begin(), k.end());
    wif.push_back(0x01);  // compressed
    const SecureString wifText = Base58CheckEncode(wif);
    keys.keyFile += "bench,evm-bsc," + keys.evmAddresses.back() + "," + HexEncode(k) + "\n";
    keys.keyFile += "bench,btc--1," + SegwitAddress("bc", 0, keys.btcKeys.back().keyHash) + "," +
                    std::string(wifText.begin(), wifText.end()) + "\n";
  }
  return keys;
}

// An unsigned EIP-1559 transfer on BNB Smart Chain with this nonce.
inline std::vector<std::uint8_t> UnsignedTransfer(std::uint32_t nonce) {
  std::vector<std::uint8_t> fields;
  const std::uint8_t chain[] = {56};
  const std::uint8_t n[] = {static_cast<std::uint8_t>(nonce >> 16),
                            static_cast<std::uint8_t>(nonce >> 8),
                            static_cast<std::uint8_t>(nonce)};
  const std::uint8_t tip[] = {0x3b, 0x9a, 0xca, 0x00}, cap[] = {0xb2, 0xd0, 0x5e, 0x00};
  const std::uint8_t gas[] = {0x52, 0x08}, value[] = {0x0d, 0xe0, 0xb6, 0xb3};
  std::uint8_t to[20];
  for (int i = 0; i < 20; ++i) to[i] = static_cast<std::uint8_t>(0x40 + i);
  AppendRlpString(fields, chain);
  AppendRlpString(fields, RlpScalar(n));
  AppendRlpString(fields, tip);
  AppendRlpString(fields, cap);
  AppendRlpString(fields, gas);
  AppendRlpString(fields, to);
  AppendRlpString(fields, value);
  AppendRlpString(fields, {});
  AppendRlpListPrefix(fields, 0);  // empty access list
  std::vector<std::uint8_t> out = {0x02};
  AppendRlpListPrefix(out, fields.size());
  out.insert(out.end(), fields.begin(), fields.end());
  return out;
}

// A batch line signing tx from `from`.
inline std::string EvmLine(const std::string& from, std::span<const std::uint8_t> tx) {
  return R"({"chain":"evm-bsc","from":")" + from + R"(","tx":"0x)" + HexEncode(tx) + "\"}\n";
}

inline BtcBytes P2wpkhScript(const std::array<std::uint8_t, 20>& hash) {
  BtcBytes script = {0x00, 0x14};
  script.insert(script.end(), hash.begin(), hash.end());
  return script;
}

// One PSBT spending one output of `amount` satoshis of each of `inputs`
// previous transactions (key i % keys.size() for input i), with both UTXO
// forms as Bitcoin Core writes them, to one payee, 1,000 satoshis of fee
// an input.
inline Psbt ManyInputPsbt(const std::vector<BtcSigningKey>& keys, std::size_t inputs,
                          std::uint64_t amount) {
  Psbt psbt;
  psbt.unsignedTx.version = 2;
  for (std::size_t i = 0; i < inputs; ++i) {
    BtcTransaction prev;
    prev.version = 2;
    BtcTxIn funding;
    funding.prevTxid[0] = static_cast<std::uint8_t>(i);
    funding.prevTxid[1] = static_cast<std::uint8_t>(i >> 8);
    funding.sequence = 0xFFFFFFFF;
    prev.inputs.push_back(funding);
    prev.outputs.push_back({amount, P2wpkhScript(keys[i % keys.size()].keyHash)});
    BtcTxIn in;
    in.prevTxid = BtcTxid(prev);
    in.sequence = 0xFFFFFFFD;
    psbt.unsignedTx.inputs.push_back(in);
    BtcBytes utxo;
    AppendUint(utxo, amount, 8);
    AppendLengthPrefixed(utxo, prev.outputs[0].script);
    PsbtInput pairs;
    pairs.pairs = {{{0x00}, WriteBtcTransaction(prev, false)}, {{0x01}, utxo}};
    psbt.inputs.push_back(std::move(pairs));
  }
  const std::array<std::uint8_t, 20> payee{0x42};
  psbt.unsignedTx.outputs.push_back({amount * inputs - 1000 * inputs, P2wpkhScript(payee)});
  psbt.global.push_back({{0x00}, WriteBtcTransaction(psbt.unsignedTx, false)});
  psbt.outputs.emplace_back();
  return psbt;
}

// A batch line signing psbt on Bitcoin's main network.
inline std::string PsbtLine(const Psbt& psbt) {
  return R"({"chain":"btc--1","psbt":")" + PsbtBase64(WritePsbt(psbt)) + "\"}\n";
}

}  // namespace kestrune::signing::synthetic
