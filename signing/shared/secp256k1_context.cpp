#include "shared/secp256k1_context.h"

#include <sodium.h>

#include <cstdlib>

namespace kestrune::signing {

const secp256k1_context* SigningContext() {
  static const secp256k1_context* const ctx = [] {
    secp256k1_context* c = secp256k1_context_create(SECP256K1_CONTEXT_NONE);
    unsigned char seed[32];
    randombytes_buf(seed, sizeof seed);
    if (!secp256k1_context_randomize(c, seed)) std::abort();
    sodium_memzero(seed, sizeof seed);
    return c;
  }();
  return ctx;
}

}  // namespace kestrune::signing
