#include "common/base58.h"

#include <array>

#include "common/sha256.h"

namespace kestrune {

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Digit value of each byte, or -1.
// The value of each byte as a Base58 digit, or kNoDigit.
constexpr std::uint8_t kNoDigit = 0xFF;
constexpr std::array<std::uint8_t, 256> kDigitOf = [] {
  std::array<std::uint8_t, 256> t{};
  t.fill(kNoDigit);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return t;
}();

}  // namespace

SecureString Base58Encode(std::span<const std::uint8_t> data) {
  std::size_t zeros = 0;
  while (zeros < data.size() && data[zeros] == 0) ++zeros;
  // Base-58 digits of the rest, least significant first; 256 < 58^1.37.
  SecureBytes digits;
  digits.reserve((data.size() - zeros) * 138 / 100 + 1);
  for (std::size_t i = zeros; i < data.size(); ++i) {
    unsigned carry = data[i];
    for (auto& d : digits) {
      carry += static_cast<unsigned>(d) << 8;
      d = static_cast<std::uint8_t>(carry % 58);
      carry /= 58;
    }
    while (carry != 0) {
      digits.push_back(static_cast<std::uint8_t>(carry % 58));
      carry /= 58;
    }
  }
  SecureString out(zeros, '1');
  out.reserve(zeros + digits.size());
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) out.push_back(kAlphabet[*it]);
  return out;
}

SecureString Base58CheckEncode(std::span<const std::uint8_t> payload) {
  // The payload may be a private key (WIF), and so may be derived from it.
  auto once = Sha256(payload);
  auto twice = Sha256(once);
  SecureBytes full;
  full.reserve(payload.size() + 4);
  full.assign(payload.begin(), payload.end());
  full.insert(full.end(), twice.begin(), twice.begin() + 4);
  Wipe(once.data(), once.size());
  Wipe(twice.data(), twice.size());
  return Base58Encode(full);
}

std::optional<SecureBytes> Base58Decode(std::string_view text) {
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == '1') ++ones;
  // Bytes of the value, least significant first.
  SecureBytes bytes;
  for (std::size_t i = ones; i < text.size(); ++i) {
    const std::uint8_t digit = kDigitOf[static_cast<unsigned char>(text[i])];
    if (digit == kNoDigit) return std::nullopt;
    unsigned carry = digit;
    for (auto& b : bytes) {
      carry += static_cast<unsigned>(b) * 58;
      b = static_cast<std::uint8_t>(carry & 0xFF);
      carry >>= 8;
    }
    while (carry != 0) {
      bytes.push_back(static_cast<std::uint8_t>(carry & 0xFF));
      carry >>= 8;
    }
  }
  SecureBytes out(ones, 0);
  out.insert(out.end(), bytes.rbegin(), bytes.rend());
  return out;
}

}  // namespace kestrune
