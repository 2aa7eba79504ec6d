#include "manager/derivation_path.h"

#include <algorithm>

#include "derr/err.h"

namespace kestrune::manager {

namespace {

// 2^256 - 1 has 78 decimal digits: a magnitude with more does not fit.
constexpr std::size_t kMaxChainIdDigits = 78;
constexpr std::string_view kFillBytesTooSmall = "party.fillBytes buffer too small";

bool IsSignedDecimal(std::string_view s) {
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) s.remove_prefix(1);
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

Status fillBytes(const Scalar& v, std::span<std::uint8_t> buf) {
  if (!WriteBigEndian(v, buf)) return derr::ErrNew(kFillBytesTooSmall);
  return OkStatus();
}

std::optional<std::uint32_t> parseIndexLiteral(std::string_view s) {
  if (s.empty()) return std::nullopt;
  unsigned base = 10;
  std::size_t i = 0;
  // An "_" must follow a digit; a base prefix or the octal leading 0 counts
  // as one.
  bool afterDigit = false;
  if (s[0] == '0') {
    const char p = s.size() >= 3 ? static_cast<char>(s[1] | 0x20) : '\0';
    base = p == 'b' ? 2 : p == 'x' ? 16 : 8;
    i = (p == 'b' || p == 'o' || p == 'x') ? 2 : 1;
    afterDigit = true;
  }
  std::uint64_t value = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '_') {
      if (!afterDigit) return std::nullopt;
      afterDigit = false;
      continue;
    }
    const char lower = static_cast<char>(c | 0x20);
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      digit = static_cast<unsigned>(lower - 'a' + 10);
    } else {
      return std::nullopt;
    }
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
    if (value > 0xFFFFFFFFu) return std::nullopt;
    afterDigit = true;
  }
  if (!afterDigit) return std::nullopt;  // a trailing "_"
  return static_cast<std::uint32_t>(value);
}

Result<DerivationPath> parsePath(std::string_view path) {
  const std::size_t s1 = path.find('/');
  const std::size_t s2 = s1 == std::string_view::npos ? s1 : path.find('/', s1 + 1);
  if (s2 == std::string_view::npos || path.find('/', s2 + 1) != std::string_view::npos) {
    return derr::ErrDerivationPath("invalid derivation path");
  }
  const std::string_view network = path.substr(0, s1);
  const std::string_view chainId = path.substr(s1 + 1, s2 - s1 - 1);
  const std::string_view list = path.substr(s2 + 1);

  if (network != "main" && network != "testnet3") {
    return derr::ErrDerivationPath("invalid derivation network");
  }
  if (!IsSignedDecimal(chainId)) return derr::ErrDerivationPath("invalid chain id");
  // The sign is dropped: only the magnitude becomes the chain code. Leading
  // zeros are skipped, and a magnitude of more digits than 2^256 - 1 has is
  // refused before any big-number work, so a huge text costs one scan.
  const std::size_t signLen = (chainId[0] == '+' || chainId[0] == '-') ? 1 : 0;
  std::string_view digits = chainId.substr(signLen);
  digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));

  DerivationPath out;
  out.network = std::string(network);
  const auto fillError = [](const derr::Error& e) {
    return derr::ErrDerivationPath("fill chain id error " + e.Text());
  };
  if (digits.size() > kMaxChainIdDigits) return fillError(derr::ErrNew(kFillBytesTooSmall));
  Scalar magnitude;
  if (!digits.empty()) mpz_set_str(magnitude.get_mpz_t(), std::string(digits).c_str(), 10);
  if (Status filled = fillBytes(magnitude, out.chainCode); !filled) {
    return fillError(filled.error());
  }

  // Every literal is read before any step runs; a walk uses at most
  // kKeptIndices of them, so later ones are checked but not kept.
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    const auto index = parseIndexLiteral(
        list.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (!index) return derr::ErrDerivationPath("invalid int path");
    if (out.indices.size() < kKeptIndices) out.indices.push_back(*index);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return out;
}

}  // namespace kestrune::manager
