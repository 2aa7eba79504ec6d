#include "crypto/secp256k1.h"

#include <secp256k1.h>
#include <secp256k1_preallocated.h>

#include <cstddef>
#include <cstring>

namespace kestrune::crypto::secp256k1 {

namespace {

// One context for the whole process; it is only read after creation. It is
// made in static memory where it fits (it does with the libraries known), as
// libsecp256k1 stops the process when its own allocation fails.
const secp256k1_context* Context() {
  alignas(std::max_align_t) static unsigned char block[1024];
  static secp256k1_context* ctx =
      secp256k1_context_preallocated_size(SECP256K1_CONTEXT_NONE) <= sizeof block
          ? secp256k1_context_preallocated_create(block, SECP256K1_CONTEXT_NONE)
          : secp256k1_context_create(SECP256K1_CONTEXT_NONE);
  return ctx;
}

PointXY ToXY(const secp256k1_pubkey& pk) {
  std::uint8_t ser[65];
  std::size_t len = sizeof ser;
  secp256k1_ec_pubkey_serialize(Context(), ser, &len, &pk, SECP256K1_EC_UNCOMPRESSED);
  PointXY out;
  std::memcpy(out.data(), ser + 1, 64);
  return out;
}

bool FromXY(const PointXY& xy, secp256k1_pubkey* pk) {
  std::uint8_t ser[65];
  ser[0] = 0x04;
  std::memcpy(ser + 1, xy.data(), 64);
  return secp256k1_ec_pubkey_parse(Context(), pk, ser, sizeof ser) == 1;
}

}  // namespace

std::optional<PointXY> BaseMul(std::span<const std::uint8_t, 32> a) {
  secp256k1_pubkey pk;
  if (secp256k1_ec_pubkey_create(Context(), &pk, a.data()) != 1) return std::nullopt;
  return ToXY(pk);
}

std::optional<PointXY> Add(const PointXY& p, const PointXY& q) {
  secp256k1_pubkey pp, pq, sum;
  if (!FromXY(p, &pp) || !FromXY(q, &pq)) return std::nullopt;
  const secp256k1_pubkey* ins[2] = {&pp, &pq};
  if (secp256k1_ec_pubkey_combine(Context(), &sum, ins, 2) != 1) return std::nullopt;
  return ToXY(sum);
}

}  // namespace kestrune::crypto::secp256k1
