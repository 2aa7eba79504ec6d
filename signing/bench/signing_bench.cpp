// signing_bench: EVM lines signed per second through the whole batch (read,
// review, sign, check, write) against bare libsecp256k1 signing of the same
// digests in the same run, on one thread and on every processor, and the
// batch's peak memory against its file size. Prints figures; it is no test
// (scripts/bench.sh builds it in Release and runs it).
// Usage: signing_bench [LINES]   (default 100000)
//        signing_bench LINES DIR (writes DIR/batch.jsonl and DIR/keys.csv)
#include <secp256k1.h>
#include <secp256k1_recovery.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "bench_report.h"
#include "common/keccak256.h"
#include "common/testing/peak_memory.h"
#include "shared/secp256k1_context.h"
#include "shared/signature_check.h"
#include "testing/synthetic_batch.h"

using namespace kestrune;
using namespace kestrune::signing;

int main(int argc, char** argv) {
  const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  constexpr std::size_t kKeys = 100;
  const synthetic::Keys made = synthetic::MakeKeys(kKeys, "kestrune signing bench key");
  const std::vector<SecureBytes>& keys = made.secrets;
  const std::string& keyFile = made.keyFile;
  std::string batch;
  std::vector<std::array<std::uint8_t, 32>> digests;
  digests.reserve(lines);
  for (std::size_t i = 0; i < lines; ++i) {
    const auto tx = synthetic::UnsignedTransfer(static_cast<std::uint32_t>(i / kKeys));
    digests.push_back(Keccak256(tx));
    batch += synthetic::EvmLine(made.evmAddresses[i % kKeys], tx);
  }
  const double fileMB = static_cast<double>(batch.size()) / testing::kBytesPerMB;
  if (argc > 2) {
    // The same batch and keys as files, for the terminal tool's own figures.
    return bench::WriteBatchFiles(argv[2], batch, keyFile) ? 0 : 1;
  }

  bench::Figures figures;
  figures.signatures = lines;
  figures.fileMB = fileMB;
  // Bare: one recoverable signature per digest, nothing else.
  const secp256k1_context* ctx = SigningContext();
  bool ok = true;
  figures.bare = bench::Time([&] {
    secp256k1_ecdsa_recoverable_signature sig;
    for (std::size_t i = 0; i < lines; ++i) {
      ok &= secp256k1_ecdsa_sign_recoverable(ctx, &sig, digests[i].data(), keys[i % kKeys].data(),
                                             nullptr, nullptr) == 1;
    }
  });
  // The same, each signature then checked as the batch checks it: the
  // least the batch can take on one thread while it checks every signature.
  figures.checked = bench::Time([&] {
    secp256k1_ecdsa_recoverable_signature sig;
    for (std::size_t i = 0; i < lines; ++i) {
      std::uint8_t compact[64];
      int recid = 0;
      ok &= secp256k1_ecdsa_sign_recoverable(ctx, &sig, digests[i].data(), keys[i % kKeys].data(),
                                             nullptr, nullptr) == 1;
      secp256k1_ecdsa_recoverable_signature_serialize_compact(ctx, compact, &recid, &sig);
      ok &= SignatureOfKey(ctx, digests[i], keys[i % kKeys],
                           std::span<const std::uint8_t, 64>(compact, 64), recid);
    }
  });

  if (!ok) return 1;
  std::size_t written = 0;
  if (!bench::RunWholeBatch(
          batch, keyFile, [&written](std::string_view text) { written += text.size(); }, figures) ||
      written <= 2 * batch.size()) {
    return 1;
  }

  std::printf("EVM batch of %zu lines (%.1f MB), %zu processors\n", lines, fileMB, figures.threads);
  bench::Print(figures);
  return 0;
}
