#include "curve_floor.h"

#include <secp256k1.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace kestrune::bench {

namespace {

using Bytes32 = std::array<std::uint8_t, 32>;
using Clock = std::chrono::steady_clock;

// Folds outputs into a value the compiler cannot drop.
volatile std::uint8_t g_sink;

// Scalars for the timed loops, drawn with libsodium's generator: valid
// secp256k1 secret keys, or edwards25519 scalars below 2^252 (< l),
// little-endian as libsodium reads them.
std::vector<Bytes32> SecpScalars(const secp256k1_context* ctx, std::size_t n) {
  std::vector<Bytes32> out(n);
  for (Bytes32& k : out) {
    do randombytes_buf(k.data(), k.size());
    while (secp256k1_ec_seckey_verify(ctx, k.data()) != 1);
  }
  return out;
}

std::vector<Bytes32> EdScalars(std::size_t n) {
  std::vector<Bytes32> out(n);
  for (Bytes32& k : out) {
    randombytes_buf(k.data(), k.size());
    k[31] &= 0x0F;
    k[0] |= 1;  // never zero
  }
  return out;
}

struct StepInput {
  Bytes32 chainCode;
  std::array<std::uint8_t, 37> message;
};

StepInput MakeStepInput() {
  StepInput in;
  randombytes_buf(in.chainCode.data(), in.chainCode.size());
  randombytes_buf(in.message.data(), in.message.size());
  return in;
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double TimeSecp(const CurveWork& work, const secp256k1_context* ctx,
                const std::vector<Bytes32>& stepScalars, const std::vector<Bytes32>& keyScalars,
                const secp256k1_pubkey& start, const StepInput& in) {
  std::uint8_t sink = 0;
  std::array<std::uint8_t, 64> digest;
  std::size_t next = 0;
  const auto t0 = Clock::now();
  for (std::size_t r = 0; r < work.stepsPerRecord.size(); ++r) {
    secp256k1_pubkey parent = start, tweak, child, key;
    for (std::uint8_t s = 0; s < work.stepsPerRecord[r]; ++s) {
      crypto_auth_hmacsha512(digest.data(), in.message.data(), in.message.size(),
                             in.chainCode.data());
      sink ^= digest[0];
      if (secp256k1_ec_pubkey_create(ctx, &tweak, stepScalars[next++].data()) != 1 ||
          secp256k1_ec_pubkey_combine(ctx, &child, std::array{&parent, &tweak}.data(), 2) != 1) {
        std::abort();
      }
      parent = child;
    }
    if (secp256k1_ec_pubkey_create(ctx, &key, keyScalars[r].data()) != 1) std::abort();
    sink ^= key.data[0] ^ parent.data[0];
  }
  const double seconds = SecondsSince(t0);
  g_sink = sink;
  return seconds;
}

double TimeEd(const CurveWork& work, const std::vector<Bytes32>& stepScalars,
              const std::vector<Bytes32>& keyScalars, const Bytes32& start, const StepInput& in) {
  std::uint8_t sink = 0;
  std::array<std::uint8_t, 64> digest;
  std::size_t next = 0;
  const auto t0 = Clock::now();
  for (std::size_t r = 0; r < work.stepsPerRecord.size(); ++r) {
    Bytes32 parent = start, tweak, child, key;
    for (std::uint8_t s = 0; s < work.stepsPerRecord[r]; ++s) {
      crypto_auth_hmacsha512(digest.data(), in.message.data(), in.message.size(),
                             in.chainCode.data());
      sink ^= digest[0];
      if (crypto_scalarmult_ed25519_base_noclamp(tweak.data(), stepScalars[next++].data()) != 0 ||
          crypto_core_ed25519_add(child.data(), parent.data(), tweak.data()) != 0) {
        std::abort();
      }
      parent = child;
    }
    if (crypto_scalarmult_ed25519_base_noclamp(key.data(), keyScalars[r].data()) != 0) {
      std::abort();
    }
    sink ^= key[0] ^ parent[0];
  }
  const double seconds = SecondsSince(t0);
  g_sink = sink;
  return seconds;
}

}  // namespace

FloorTimes TimeCurveFloor(const BenchWallet& wallet, int runs) {
  if (sodium_init() < 0) std::abort();
  secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  const auto secpSteps = SecpScalars(ctx, wallet.secp.steps());
  const auto secpKeys = SecpScalars(ctx, wallet.secp.stepsPerRecord.size());
  const auto edSteps = EdScalars(wallet.ed.steps());
  const auto edKeys = EdScalars(wallet.ed.stepsPerRecord.size());
  const StepInput in = MakeStepInput();

  secp256k1_pubkey secpStart;
  if (secp256k1_ec_pubkey_create(ctx, &secpStart, SecpScalars(ctx, 1)[0].data()) != 1) {
    std::abort();
  }
  Bytes32 edStart;
  if (crypto_scalarmult_ed25519_base_noclamp(edStart.data(), EdScalars(1)[0].data()) != 0) {
    std::abort();
  }

  FloorTimes best;
  for (int run = 0; run < runs; ++run) {
    const double secp = TimeSecp(wallet.secp, ctx, secpSteps, secpKeys, secpStart, in);
    const double ed = TimeEd(wallet.ed, edSteps, edKeys, edStart, in);
    best.secpSeconds = run == 0 ? secp : std::min(best.secpSeconds, secp);
    best.edSeconds = run == 0 ? ed : std::min(best.edSeconds, ed);
  }
  secp256k1_context_destroy(ctx);
  return best;
}

}  // namespace kestrune::bench
