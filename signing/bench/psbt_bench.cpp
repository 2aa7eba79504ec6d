// psbt_bench: the inputs of one PSBT signed per second through the whole
// batch (read, check each non_witness_utxo, review, BIP 143, sign, verify,
// finalize, extract, write) against bare libsecp256k1 signing of the same
// digests in the same run, on one thread and on every processor, and the
// batch's peak memory against its file size. Prints figures; it is no test (scripts/bench.sh runs
// it). Usage: psbt_bench [INPUTS]   (default 10000)
#include <secp256k1.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch.h"
#include "bench_report.h"
#include "bitcoin/btc_signer.h"
#include "common/testing/peak_memory.h"
#include "shared/secp256k1_context.h"
#include "shared/signature_check.h"
#include "testing/synthetic_batch.h"

using namespace kestrune;
using namespace kestrune::signing;

int main(int argc, char** argv) {
  const std::size_t inputs = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 10000;
  constexpr std::size_t kKeys = 100;
  constexpr std::uint64_t kAmount = 100000;
  const synthetic::Keys made = synthetic::MakeKeys(kKeys, "kestrune psbt bench key");
  const std::vector<SecureBytes>& secrets = made.secrets;
  const std::vector<BtcSigningKey>& keys = made.btcKeys;
  const std::string& keyFile = made.keyFile;
  Psbt psbt = synthetic::ManyInputPsbt(keys, inputs, kAmount);
  const std::string batch = synthetic::PsbtLine(psbt);
  const double fileMB = static_cast<double>(batch.size()) / testing::kBytesPerMB;
  if (argc > 2) return bench::WriteBatchFiles(argv[2], batch, keyFile) ? 0 : 1;

  bench::Figures figures;
  figures.signatures = inputs;
  figures.fileMB = fileMB;
  // Bare: one signature per BIP 143 digest, nothing else.
  const Bip143Shared shared = Bip143SharedOf(psbt.unsignedTx);
  std::vector<BtcHash> digests;
  for (std::size_t i = 0; i < inputs; ++i) {
    digests.push_back(Bip143Digest(psbt.unsignedTx, shared, i, keys[i % kKeys].keyHash, kAmount));
  }
  psbt = Psbt{};  // the bench's own: only the batch text counts against the batch
  const secp256k1_context* ctx = SigningContext();
  bool ok = true;
  figures.bare = bench::Time([&] {
    secp256k1_ecdsa_signature sig;
    for (std::size_t i = 0; i < inputs; ++i) {
      ok &= secp256k1_ecdsa_sign(ctx, &sig, digests[i].data(), secrets[i % kKeys].data(), nullptr,
                                 nullptr) == 1;
    }
  });
  // The same, each signature then checked as the batch checks it: the
  // least the batch can take on one thread while it checks every signature.
  figures.checked = bench::Time([&] {
    secp256k1_ecdsa_signature sig;
    for (std::size_t i = 0; i < inputs; ++i) {
      std::array<std::uint8_t, 64> compact;
      ok &= secp256k1_ecdsa_sign(ctx, &sig, digests[i].data(), secrets[i % kKeys].data(), nullptr,
                                 nullptr) == 1;
      secp256k1_ecdsa_signature_serialize_compact(ctx, compact.data(), &sig);
      ok &= SignatureOfKey(ctx, digests[i], secrets[i % kKeys], compact, -1);
    }
  });

  if (!ok) return 1;
  std::size_t extracted = 0;  // one a run
  if (!bench::RunWholeBatch(
          batch, keyFile,
          [&extracted](std::string_view text) {
            extracted += text.find("\"txid\"") != std::string_view::npos;
          },
          figures) ||
      extracted != 2) {
    return 1;
  }

  std::printf("PSBT of %zu inputs (%.1f MB batch), %zu processors\n", inputs, fileMB,
              figures.threads);
  bench::Print(figures);
  return 0;
}
