// signing_bench: EVM lines signed per second through the whole batch (read,
// review, sign, check, write) against bare libsecp256k1 signing of the same
// digests in the same run, and the batch's peak memory against its file
// size. Prints figures; it is no test (scripts/bench.sh builds it in Release
// and runs it).
// Usage: signing_bench [LINES]   (default 100000)
#include <secp256k1.h>
#include <secp256k1_recovery.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "common/hex.h"
#include "common/keccak256.h"
#include "common/sha256.h"
#include "common/testing/peak_memory.h"
#include "evm/rlp.h"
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

// An unsigned EIP-1559 transfer on BNB Smart Chain with this nonce.
std::vector<std::uint8_t> Unsigned(std::uint32_t nonce) {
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

}  // namespace

int main(int argc, char** argv) {
  const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  constexpr std::size_t kKeys = 100;
  // Keys of the bench only: SHA-256 of a fixed text.
  std::vector<SecureBytes> keys;
  std::vector<std::string> addresses;
  std::string keyFile = "Wallet,Chain,Address,Sk\n";
  for (std::size_t i = 0; i < kKeys; ++i) {
    const std::string seed = "kestrune signing bench key " + std::to_string(i);
    const auto k = Sha256({reinterpret_cast<const std::uint8_t*>(seed.data()), seed.size()});
    keys.emplace_back(k.begin(), k.end());
    addresses.push_back(EvmAddressText(EvmAddressOfKey(keys.back()).value()));
    keyFile += "bench,evm-bsc," + addresses.back() + "," + HexEncode(k) + "\n";
  }
  std::string batch;
  std::vector<std::array<std::uint8_t, 32>> digests;
  digests.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    const auto tx = Unsigned(static_cast<std::uint32_t>(i / kKeys));
    digests.push_back(Keccak256(tx));
    batch += R"({"chain":"evm-bsc","from":")" + addresses[i % kKeys] + R"(","tx":"0x)" +
             HexEncode(tx) + "\"}\n";
  }
  const double fileMB = static_cast<double>(batch.size()) / testing::kBytesPerMB;

  // Bare: one recoverable signature per digest, nothing else.
  const secp256k1_context* ctx = SigningContext();
  secp256k1_ecdsa_recoverable_signature sig;
  double start = CpuSeconds();
  for (std::size_t i = 0; i < lines; ++i) {
    if (!secp256k1_ecdsa_sign_recoverable(ctx, &sig, digests[i].data(), keys[i % kKeys].data(),
                                          nullptr, nullptr)) {
      return 1;
    }
  }
  const double bare = CpuSeconds() - start;
  // The same, each signature then checked as the batch checks it: the
  // least the batch can take while it checks every signature.
  start = CpuSeconds();
  for (std::size_t i = 0; i < lines; ++i) {
    std::uint8_t compact[64];
    int recid = 0;
    if (!secp256k1_ecdsa_sign_recoverable(ctx, &sig, digests[i].data(), keys[i % kKeys].data(),
                                          nullptr, nullptr)) {
      return 1;
    }
    secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, compact, &recid, &sig);
    if (!SignatureOfKey(ctx, digests[i], keys[i % kKeys],
                        std::span<const std::uint8_t, 64>(compact, 64), recid)) {
      return 1;
    }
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
  if (IsRefused(out)) return 1;
  const double whole = CpuSeconds() - start;
  const double peakMB = static_cast<double>(testing::PeakResidentBytes()) / testing::kBytesPerMB;

  const double ratio = whole / bare;
  const auto count = static_cast<double>(lines);
  std::printf("EVM batch of %zu lines (%.1f MB), CPU time\n", lines, fileMB);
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
