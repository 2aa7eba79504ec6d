/*
 * Times the curve operations a wallet's records call for, once for secp256k1 and once for
 * edwards25519, with random scalars standing in for derived keys. The constructor draws the
 * scalars, the HMAC input and both start points, so a run only reads prepared data and can be
 * repeated on the same object. Run hands each curve's share to TimeCurve, which walks the records
 * and calls one lambda per child step and one per record key. A curve call that fails aborts the
 * process, so no time is reported for work that was not done.
 */
#include "curve_floor.h"

#include <secp256k1.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "cpu_clock.h"

namespace kestrune::bench {

namespace {

using Bytes32 = std::array<std::uint8_t, 32>;

// Folds outputs into a value the compiler cannot drop.
volatile std::uint8_t g_sink;

// Scalars for the timed loops, drawn with libsodium's generator: valid
// secp256k1 secret keys, or edwards25519 scalars below 2^252 (< l),
// little-endian as libsodium reads them.
std::vector<Bytes32> SecpScalars(const secp256k1_context* ctx, std::size_t n) {
  std::vector<Bytes32> out(n);
  // Verify rejects zero and values not below the group order, so a rejected draw is made again;
  // pubkey_create in the timed loops would fail on such a key.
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
    // Byte 31 is the most significant one, so clearing its upper four bits leaves 252 bits. Zero
    // must be ruled out because the noclamp multiplication reports it as an error, which would
    // abort the run.
    k[31] &= 0x0F;
    k[0] |= 1;  // never zero
  }
  return out;
}

// One HMAC key and message shared by the steps of both curves: the cost depends on the message
// length, not on its content.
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

// Times the curve work of work's records: per child step one HMAC-SHA-512
// and step(parent, scalar index) (one multiple of the base point and one
// point sum), per record key(record index, last point) (one multiple of the
// base point; returns a byte of its output). start: the point every record's
// walk begins at.
template <class Point, class Step, class Key>
double TimeCurve(const CurveWork& work, const Point& start, const StepInput& in, Step step,
                 Key key) {
  std::uint8_t sink = 0;
  std::array<std::uint8_t, 64> digest;
  // Runs on across records: with 2 and then 3 steps, the first record uses scalars 0 and 1, the
  // second 2 to 4. The step scalars must therefore cover the steps of all records together.
  std::size_t next = 0;
  const double t0 = CpuSeconds();
  for (std::size_t r = 0; r < work.stepsPerRecord.size(); ++r) {
    // A record without steps hands the start point itself to key.
    Point parent = start;
    for (std::uint8_t s = 0; s < work.stepsPerRecord[r]; ++s) {
      crypto_auth_hmacsha512(digest.data(), in.message.data(), in.message.size(),
                             in.chainCode.data());
      sink ^= digest[0];
      parent = step(parent, next++);
    }
    sink ^= key(r, parent);
  }
  const double seconds = CpuSeconds() - t0;
  // The volatile store comes after the clock is read, so inside the loop only the local sink is
  // updated.
  g_sink = sink;
  return seconds;
}

double TimeSecp(const CurveWork& work, const secp256k1_context* ctx,
                const std::vector<Bytes32>& stepScalars, const std::vector<Bytes32>& keyScalars,
                const secp256k1_pubkey& start, const StepInput& in) {
  const auto step = [&](const secp256k1_pubkey& parent, std::size_t i) {
    secp256k1_pubkey tweak, child;
    if (secp256k1_ec_pubkey_create(ctx, &tweak, stepScalars[i].data()) != 1 ||
        secp256k1_ec_pubkey_combine(
            ctx, &child, std::array<const secp256k1_pubkey*, 2>{&parent, &tweak}.data(), 2) != 1) {
      std::abort();
    }
    return child;
  };
  const auto key = [&](std::size_t r, const secp256k1_pubkey& last) {
    secp256k1_pubkey k;
    if (secp256k1_ec_pubkey_create(ctx, &k, keyScalars[r].data()) != 1) std::abort();
    // The opaque key's first byte serves only as sink input; mixing in last keeps the final step's
    // sum in use too.
    return static_cast<std::uint8_t>(k.data[0] ^ last.data[0]);
  };
  return TimeCurve(work, start, in, step, key);
}

double TimeEd(const CurveWork& work, const std::vector<Bytes32>& stepScalars,
              const std::vector<Bytes32>& keyScalars, const Bytes32& start, const StepInput& in) {
  const auto step = [&](const Bytes32& parent, std::size_t i) {
    Bytes32 tweak, child;
    if (crypto_scalarmult_ed25519_base_noclamp(tweak.data(), stepScalars[i].data()) != 0 ||
        crypto_core_ed25519_add(child.data(), parent.data(), tweak.data()) != 0) {
      std::abort();
    }
    return child;
  };
  const auto key = [&](std::size_t r, const Bytes32& last) {
    Bytes32 k;
    if (crypto_scalarmult_ed25519_base_noclamp(k.data(), keyScalars[r].data()) != 0) std::abort();
    return static_cast<std::uint8_t>(k[0] ^ last[0]);
  };
  return TimeCurve(work, start, in, step, key);
}

}  // namespace

// ctx is a raw pointer owned here and freed by ~CurveFloor; the other members clean up after
// themselves.
struct CurveFloor::Inputs {
  secp256k1_context* ctx = nullptr;
  std::vector<Bytes32> secpSteps, secpKeys, edSteps, edKeys;
  StepInput step;
  secp256k1_pubkey secpStart;
  Bytes32 edStart;
};

CurveFloor::CurveFloor(const BenchWallet& wallet) : wallet_(wallet), in_(new Inputs) {
  // Must come before the first random draw. A return of 1 means already initialised, so only a
  // negative value is a failure.
  if (sodium_init() < 0) std::abort();
  in_->ctx = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  // Needs ctx, which checks each candidate key. One scalar is drawn per child step and one per
  // record.
  in_->secpSteps = SecpScalars(in_->ctx, wallet.secp.steps());
  in_->secpKeys = SecpScalars(in_->ctx, wallet.secp.stepsPerRecord.size());
  in_->edSteps = EdScalars(wallet.ed.steps());
  in_->edKeys = EdScalars(wallet.ed.stepsPerRecord.size());
  in_->step = MakeStepInput();
  if (secp256k1_ec_pubkey_create(in_->ctx, &in_->secpStart, SecpScalars(in_->ctx, 1)[0].data()) !=
          1 ||
      crypto_scalarmult_ed25519_base_noclamp(in_->edStart.data(), EdScalars(1)[0].data()) != 0) {
    std::abort();
  }
}

CurveFloor::~CurveFloor() { secp256k1_context_destroy(in_->ctx); }

FloorTimes CurveFloor::Run() const {
  FloorTimes t;
  t.secpSeconds =
      TimeSecp(wallet_.secp, in_->ctx, in_->secpSteps, in_->secpKeys, in_->secpStart, in_->step);
  t.edSeconds = TimeEd(wallet_.ed, in_->edSteps, in_->edKeys, in_->edStart, in_->step);
  return t;
}

}  // namespace kestrune::bench
