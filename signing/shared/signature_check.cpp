#include "shared/signature_check.h"

#include <gmp.h>

#include <array>

namespace kestrune::signing {

namespace {

// The order of secp256k1's group, big-endian.
constexpr std::array<std::uint8_t, 32> kOrder = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE,
    0xBA, 0xAE, 0xDC, 0xE6, 0xAF, 0x48, 0xA0, 0x3B, 0xBF, 0xD2, 0x5E, 0x8C, 0xD0, 0x36, 0x41, 0x41};

// Public integers only: the signature, the digest and what is made of them.
// The secret never enters GMP (whose blocks are not wiped); it is scaled
// inside libsecp256k1, in constant time.
class Integer {
 public:
  Integer() { mpz_init(v_); }
  explicit Integer(std::span<const std::uint8_t> bigEndian) : Integer() {
    mpz_import(v_, bigEndian.size(), 1, 1, 1, 0, bigEndian.data());
  }
  ~Integer() { mpz_clear(v_); }
  Integer(const Integer&) = delete;
  Integer& operator=(const Integer&) = delete;
  mpz_ptr get() { return v_; }
  mpz_srcptr get() const { return v_; }
  // Writes the value, below 2^256, as 32 big-endian bytes.
  void Export(std::uint8_t out[32]) const {
    std::array<std::uint8_t, 32> bytes{};
    std::size_t size = 0;
    if (mpz_sgn(v_) != 0 && mpz_sizeinbase(v_, 256) <= 32) {
      std::uint8_t raw[32];
      mpz_export(raw, &size, 1, 1, 1, 0, v_);
      std::copy(raw, raw + size, bytes.end() - static_cast<std::ptrdiff_t>(size));
    }
    std::copy(bytes.begin(), bytes.end(), out);
  }

 private:
  mpz_t v_;
};

}  // namespace

bool SignatureOfKey(const secp256k1_context* ctx, std::span<const std::uint8_t, 32> digest,
                    const SecureBytes& secret, std::span<const std::uint8_t, 64> compact,
                    int recid) {
  if (secret.size() != 32) return false;
  const Integer n(kOrder);
  const Integer r(compact.first<32>()), s(compact.last<32>());
  if (mpz_sgn(r.get()) == 0 || mpz_sgn(s.get()) == 0 || mpz_cmp(r.get(), n.get()) >= 0 ||
      mpz_cmp(s.get(), n.get()) >= 0) {
    return false;
  }
  // u1 = z·s⁻¹ and u2 = r·s⁻¹ mod n, as verification takes them.
  Integer inverse, u1(digest), u2;
  if (mpz_invert(inverse.get(), s.get(), n.get()) == 0) return false;
  mpz_mul(u1.get(), u1.get(), inverse.get());
  mpz_mod(u1.get(), u1.get(), n.get());
  mpz_mul(u2.get(), r.get(), inverse.get());
  mpz_mod(u2.get(), u2.get(), n.get());
  std::uint8_t add[32], scale[32];
  u1.Export(add);
  u2.Export(scale);

  // k = u1 + u2·secret: the nonce itself, for a sound signature; wiped.
  std::uint8_t k[32];
  std::copy(secret.begin(), secret.end(), k);
  secp256k1_pubkey point;
  const bool made = secp256k1_ec_seckey_tweak_mul(ctx, k, scale) == 1 &&
                    secp256k1_ec_seckey_tweak_add(ctx, k, add) == 1 &&
                    secp256k1_ec_pubkey_create(ctx, &point, k) == 1;
  Wipe(k, sizeof k);
  if (!made) return false;
  std::uint8_t compressed[33];
  std::size_t size = sizeof compressed;
  secp256k1_ec_pubkey_serialize(ctx, compressed, &size, &point, SECP256K1_EC_COMPRESSED);

  Integer x(std::span<const std::uint8_t>(compressed + 1, 32));
  const bool overflowed = mpz_cmp(x.get(), n.get()) >= 0;
  mpz_mod(x.get(), x.get(), n.get());
  if (mpz_cmp(x.get(), r.get()) != 0) return false;
  if (recid < 0) return true;
  const bool odd = compressed[0] == 0x03;
  return odd == ((recid & 1) != 0) && overflowed == ((recid & 2) != 0);
}

}  // namespace kestrune::signing
