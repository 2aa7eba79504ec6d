// The Solana key that a recovered-key file holds for a web3.js (RFC 8032)
// seed, for the tests and hygiene cases whose fixtures come as seeds.
#pragma once

#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>

#include "common/secure.h"

namespace kestrune::testing {

// Returns the seed's scalar a (SHA-512 of the seed, clamped), reduced mod ℓ
// (the same point), big-endian.
inline SecureBytes ScalarOfSeed(std::span<const std::uint8_t> seed) {
  std::uint8_t h[64], wide[64] = {}, reduced[32];
  crypto_hash_sha512(h, seed.data(), seed.size());
  h[0] &= 248;
  h[31] &= 127;
  h[31] |= 64;
  std::copy(h, h + 32, wide);
  crypto_core_ed25519_scalar_reduce(reduced, wide);
  SecureBytes out(std::rbegin(reduced), std::rend(reduced));
  sodium_memzero(h, sizeof h);
  sodium_memzero(wide, sizeof wide);
  sodium_memzero(reduced, sizeof reduced);
  return out;
}

}  // namespace kestrune::testing
