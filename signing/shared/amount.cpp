#include "shared/amount.h"

#include <gmpxx.h>

namespace kestrune::signing {

namespace {

mpz_class FromBytes(std::span<const std::uint8_t> bigEndian) {
  mpz_class v;
  if (!bigEndian.empty()) mpz_import(v.get_mpz_t(), bigEndian.size(), 1, 1, 1, 0, bigEndian.data());
  return v;
}

std::vector<std::uint8_t> ToBytes(const mpz_class& v) {
  std::vector<std::uint8_t> out((mpz_sizeinbase(v.get_mpz_t(), 2) + 7) / 8);
  std::size_t written = 0;
  if (v != 0) mpz_export(out.data(), &written, 1, 1, 1, 0, v.get_mpz_t());
  out.resize(written);
  return out;
}

}  // namespace

std::string DecimalOf(std::span<const std::uint8_t> bigEndian) {
  return FromBytes(bigEndian).get_str(10);
}

std::string UnitsOf(std::span<const std::uint8_t> bigEndian, unsigned decimals) {
  std::string digits = DecimalOf(bigEndian);
  if (decimals == 0) return digits;
  if (digits.size() <= decimals) digits.insert(0, decimals - digits.size() + 1, '0');
  std::string whole = digits.substr(0, digits.size() - decimals);
  std::string fraction = digits.substr(digits.size() - decimals);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return fraction.empty() ? whole : whole + "." + fraction;
}

std::vector<std::uint8_t> Multiply(std::span<const std::uint8_t> a,
                                   std::span<const std::uint8_t> b) {
  return ToBytes(FromBytes(a) * FromBytes(b));
}

std::vector<std::uint8_t> Add(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return ToBytes(FromBytes(a) + FromBytes(b));
}

}  // namespace kestrune::signing
