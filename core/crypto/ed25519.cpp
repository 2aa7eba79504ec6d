#include "crypto/ed25519.h"

#include <sodium.h>

#include <algorithm>

namespace kestrune::crypto::ed25519 {

namespace {

struct Field {
  mpz_class p, d, sqrt_m1, exp_p58;
  Field() {
    mpz_ui_pow_ui(p.get_mpz_t(), 2, 255);
    p -= 19;
    mpz_class inv, den(121666);
    mpz_invert(inv.get_mpz_t(), den.get_mpz_t(), p.get_mpz_t());
    d = (p - 121665) * inv % p;
    exp_p58 = (p - 5) / 8;
    const mpz_class two(2), e = (p - 1) / 4;
    mpz_powm(sqrt_m1.get_mpz_t(), two.get_mpz_t(), e.get_mpz_t(), p.get_mpz_t());
  }
};

const Field& F() {
  static const Field f;
  return f;
}

mpz_class Mod(const mpz_class& v) {
  mpz_class r;
  mpz_mod(r.get_mpz_t(), v.get_mpz_t(), F().p.get_mpz_t());
  return r;
}

}  // namespace

std::optional<Encoding> BaseMul(std::span<const std::uint8_t, 32> k) {
  std::uint8_t le[32];
  std::reverse_copy(k.begin(), k.end(), le);
  Encoding out;
  const int rc = crypto_scalarmult_ed25519_base_noclamp(out.data(), le);
  sodium_memzero(le, sizeof le);
  if (rc != 0) return std::nullopt;
  return out;
}

std::optional<Encoding> Add(const Encoding& p, const Encoding& q) {
  Encoding out;
  if (crypto_core_ed25519_add(out.data(), p.data(), q.data()) != 0) return std::nullopt;
  return out;
}

Encoding SeedPublicKey(std::span<const std::uint8_t, 32> seed) {
  Encoding pk;
  std::uint8_t sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk.data(), sk, seed.data());
  sodium_memzero(sk, sizeof sk);
  return pk;
}

Encoding Encode(const mpz_class& x, const mpz_class& y) {
  Encoding out{};
  // mpz_export with order -1 writes little-endian; y < p fits in 32 bytes.
  std::size_t count = 0;
  mpz_export(out.data(), &count, -1, 1, 0, 0, y.get_mpz_t());
  if (mpz_odd_p(x.get_mpz_t())) out[31] |= 0x80;
  return out;
}

std::optional<std::pair<mpz_class, mpz_class>> Decode(const Encoding& enc) {
  const Field& f = F();
  Encoding le = enc;
  const bool sign = (le[31] & 0x80) != 0;
  le[31] &= 0x7F;
  mpz_class y;
  mpz_import(y.get_mpz_t(), 32, -1, 1, 0, 0, le.data());
  if (y >= f.p) return std::nullopt;
  // x^2 = u / v with u = y^2 - 1, v = d y^2 + 1; x = u v^3 (u v^7)^((p-5)/8).
  const mpz_class y2 = Mod(y * y);
  const mpz_class u = Mod(y2 - 1), v = Mod(f.d * y2 + 1);
  const mpz_class v3 = Mod(v * v * v), v7 = Mod(v3 * v3 * v);
  mpz_class t = Mod(u * v7), x;
  mpz_powm(x.get_mpz_t(), t.get_mpz_t(), f.exp_p58.get_mpz_t(), f.p.get_mpz_t());
  x = Mod(u * v3 * x);
  const mpz_class vx2 = Mod(v * x * x);
  if (vx2 != u) {
    if (vx2 != Mod(f.p - u)) return std::nullopt;
    x = Mod(x * f.sqrt_m1);
  }
  if (x == 0 && sign) return std::nullopt;
  if ((mpz_odd_p(x.get_mpz_t()) != 0) != sign) x = f.p - x;
  return std::make_pair(x, y);
}

}  // namespace kestrune::crypto::ed25519
