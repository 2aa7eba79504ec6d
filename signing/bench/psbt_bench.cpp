// psbt_bench: the inputs of one PSBT signed per second through the whole
// batch (read, check each non_witness_utxo, review, BIP 143, sign, verify,
// finalize, extract, write) against bare libsecp256k1 signing of the same
// digests in the same run, and the batch's peak memory against its file
// size. Prints figures; it is no test (scripts/bench.sh runs it).
// Usage: psbt_bench [INPUTS]   (default 10000)
#include <secp256k1.h>
#include <time.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "bitcoin/btc_address.h"
#include "bitcoin/btc_signer.h"
#include "common/base58.h"
#include "common/bech32.h"
#include "common/sha256.h"
#include "common/testing/peak_memory.h"
#include "shared/secp256k1_context.h"
#include "shared/signature_check.h"

using namespace kestrune;
using namespace kestrune::signing;

namespace {

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

BtcBytes P2wpkhScript(const std::array<std::uint8_t, 20>& hash) {
  BtcBytes script = {0x00, 0x14};
  script.insert(script.end(), hash.begin(), hash.end());
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t inputs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  constexpr std::size_t kKeys = 100;
  constexpr std::uint64_t kAmount = 100000;
  // Keys of the bench only: SHA-256 of a fixed text.
  std::vector<SecureBytes> secrets;
  secrets.reserve(kKeys);
  std::vector<BtcSigningKey> keys;
  std::string keyFile = "Wallet,Chain,Address,Sk\n";
  for (std::size_t i = 0; i < kKeys; ++i) {
    const std::string seed = "kestrune psbt bench key " + std::to_string(i);
    const auto k = Sha256({reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()});
    secrets.emplace_back(k.begin(), k.end());
    keys.push_back(BtcSigningKeyOf(secrets.back()).value());
    std::vector<std::uint8_t> wif = {0x80};
    wif.insert(wif.end(), k.begin(), k.end());
    wif.push_back(0x01);  // compressed
    const SecureString wifText = Base58CheckEncode(wif);
    keyFile += "bench,btc--1," + SegwitAddress("bc", 0, keys.back().keyHash) + "," +
               std::string(wifText.begin(), wifText.end()) + "\n";
  }

  // One PSBT spending one output of each of INPUTS previous transactions,
  // with both UTXO forms as Bitcoin Core writes them, to one payee.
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
    prev.outputs.push_back({kAmount, P2wpkhScript(keys[i % kKeys].keyHash)});
    BtcTxIn in;
    in.prevTxid = BtcTxid(prev);
    in.sequence = 0xFFFFFFFD;
    psbt.unsignedTx.inputs.push_back(in);
    BtcBytes utxo;
    AppendUint(utxo, kAmount, 8);
    AppendLengthPrefixed(utxo, prev.outputs[0].script);
    PsbtInput pairs;
    pairs.pairs = {{{0x00}, WriteBtcTransaction(prev, false)}, {{0x01}, utxo}};
    psbt.inputs.push_back(std::move(pairs));
  }
  const std::array<std::uint8_t, 20> payee{0x42};
  psbt.unsignedTx.outputs.push_back({kAmount * inputs - 1000 * inputs, P2wpkhScript(payee)});
  psbt.global.push_back({{0x00}, WriteBtcTransaction(psbt.unsignedTx, false)});
  psbt.outputs.emplace_back();
  const std::string batch = R"({"chain":"btc--1","psbt":")" + PsbtBase64(WritePsbt(psbt)) + "\"}\n";
  const double fileMB = static_cast<double>(batch.size()) / testing::kBytesPerMB;

  // Bare: one signature per BIP 143 digest, nothing else.
  const Bip143Shared shared = Bip143SharedOf(psbt.unsignedTx);
  std::vector<BtcHash> digests;
  for (std::size_t i = 0; i < inputs; ++i) {
    digests.push_back(Bip143Digest(psbt.unsignedTx, shared, i, keys[i % kKeys].keyHash, kAmount));
  }
  const secp256k1_context* ctx = SigningContext();
  secp256k1_ecdsa_signature sig;
  double start = CpuSeconds();
  for (std::size_t i = 0; i < inputs; ++i) {
    if (!secp256k1_ecdsa_sign(ctx, &sig, digests[i].data(), secrets[i % kKeys].data(), nullptr,
                              nullptr)) {
      return 1;
    }
  }
  const double bare = CpuSeconds() - start;
  // The same, each signature then checked as the batch checks it: the
  // least the batch can take while it checks every signature.
  start = CpuSeconds();
  for (std::size_t i = 0; i < inputs; ++i) {
    std::array<std::uint8_t, 64> compact;
    if (!secp256k1_ecdsa_sign(ctx, &sig, digests[i].data(), secrets[i % kKeys].data(), nullptr,
                              nullptr)) {
      return 1;
    }
    secp256k1_ecdsa_signature_serialize_compact(ctx, compact.data(), &sig);
    if (!SignatureOfKey(ctx, digests[i], secrets[i % kKeys], compact, -1)) return 1;
  }
  const double checked = CpuSeconds() - start;

  const auto ring = ReadRecoveredKeys(keyFile);
  if (IsRefused(ring)) return 1;
  start = CpuSeconds();
  const auto prepared = PrepareBatch(batch, std::get<RecoveredKeys>(ring), {});
  if (IsRefused(prepared)) {
    std::fprintf(stderr, "%s\n", std::get<Refused>(prepared).reason.c_str());
    return 1;
  }
  const double reviewed = CpuSeconds() - start;
  const auto out = SignBatch(std::get<PreparedBatch>(prepared));
  if (IsRefused(out) || std::get<std::string>(out).find("\"txid\"") == std::string::npos) return 1;
  const double whole = CpuSeconds() - start;
  const double peakMB = static_cast<double>(testing::PeakResidentBytes()) / testing::kBytesPerMB;

  const double ratio = whole / bare;
  const auto count = static_cast<double>(inputs);
  std::printf("PSBT of %zu inputs (%.1f MB batch), CPU time\n", inputs, fileMB);
  std::printf("  bare libsecp256k1 signing  %8.0f signatures/s  (%.3f s)\n", count / bare, bare);
  std::printf(
      "  whole batch                %8.0f signatures/s  (%.3f s, of which reading and "
      "review %.3f s)\n",
      count / whole, whole, reviewed);
  std::printf("  ratio whole / bare         %8.2f       goal <= 1.5: %s\n", ratio,
              ratio <= 1.5 ? "met" : "missed");
  std::printf("  bare signing and its check %8.0f signatures/s  (%.3f s, ratio to bare %.2f)\n",
              count / checked, checked, checked / bare);
  const double goalMB = 2 * fileMB + 50;
  std::printf("  peak memory                %8.1f MB    goal <= 2 x file + 50 = %.1f MB: %s\n",
              peakMB, goalMB, peakMB <= goalMB ? "met" : "missed");
  return 0;
}
