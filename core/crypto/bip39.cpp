#include "crypto/bip39.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "common/sha256.h"
#include "common/utf8.h"
#include "data/bip39_english.h"

namespace kestrune::crypto::bip39 {

namespace {

// Word -> index over the embedded list, built once (thread-safe static).
const std::unordered_map<std::string_view, int>& ReverseMap() {
  static const auto map = [] {
    std::unordered_map<std::string_view, int> m;
    m.reserve(2048);
    const std::string_view text = data::Bip39EnglishText();
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] != '\n') continue;
      m.emplace(text.substr(start, i - start), static_cast<int>(m.size()));
      start = i + 1;
    }
    return m;
  }();
  return map;
}

// Calls f(word) for each maximal run of characters that are not Unicode
// White_Space, left to right, until f returns false. A byte that does not
// start a well-formed UTF-8 sequence counts as one non-space character.
template <class F>
void ForEachWord(std::string_view text, F&& f) {
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t start = kNone;
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Unit u = DecodeUtf8(text, i, Utf8Errors::kEachByte);
    const bool space = u.valid && IsUnicodeWhiteSpace(u.cp);
    if (space && start != kNone) {
      if (!f(text.substr(start, i - start))) return;
      start = kNone;
    } else if (!space && start == kNone) {
      start = i;
    }
    i += u.length;
  }
  if (start != kNone) f(text.substr(start));
}

Decoded Failed(Failure failure, std::string_view unknownWord = {}) {
  Decoded out;
  out.failure = failure;
  out.unknownWord = unknownWord;
  return out;
}

}  // namespace

int WordIndex(std::string_view word) {
  const auto& map = ReverseMap();
  const auto it = map.find(word);
  return it == map.end() ? -1 : it->second;
}

Decoded MnemonicToEntropy(std::string_view mnemonic) {
  // Counting stops past 24: any larger count is already invalid, and a huge
  // text then costs no more than its first 25 words.
  std::size_t words = 0;
  ForEachWord(mnemonic, [&](std::string_view) { return ++words <= 24; });
  if (words < 12 || words > 24 || words % 3 != 0) return Failed(Failure::kWordCount);

  // 11 bits per word, first word most significant: at most 264 bits.
  std::array<std::uint8_t, 33> bits{};
  std::size_t bit = 0;
  std::string_view unknown;
  bool found_all = true;
  ForEachWord(mnemonic, [&](std::string_view word) {
    const int index = WordIndex(word);
    if (index < 0) {
      unknown = word;
      found_all = false;
      return false;
    }
    for (int k = 10; k >= 0; --k, ++bit) {
      if ((index >> k) & 1) bits[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    }
    return true;
  });
  if (!found_all) {
    Wipe(bits.data(), bits.size());
    return Failed(Failure::kUnknownWord, unknown);
  }

  const std::size_t checksum_bits = words / 3;
  const std::size_t entropy_len = checksum_bits * 4;
  SecureBytes entropy(bits.begin(), bits.begin() + static_cast<std::ptrdiff_t>(entropy_len));
  const unsigned checksum = bits[entropy_len] >> (8 - checksum_bits);
  auto digest = Sha256(entropy);
  const bool match = unsigned{digest[0]} >> (8 - checksum_bits) == checksum;
  Wipe(digest.data(), digest.size());
  Wipe(bits.data(), bits.size());
  if (!match) return Failed(Failure::kChecksum);
  Decoded out;
  out.entropy = std::move(entropy);
  return out;
}

SecureString FailureText(const Decoded& decoded) {
  switch (decoded.failure) {
    case Failure::kWordCount:
      return "Invalid mnenomic";
    case Failure::kUnknownWord: {
      // Built in one block, so that no released block holds the word.
      constexpr std::string_view kBefore = "word `", kAfter = "` not found in reverse map";
      SecureString text;
      text.reserve(kBefore.size() + decoded.unknownWord.size() + kAfter.size());
      text.append(kBefore).append(decoded.unknownWord).append(kAfter);
      return text;
    }
    case Failure::kChecksum:
      return "Checksum incorrect";
    case Failure::kNone:
      break;
  }
  return {};
}

}  // namespace kestrune::crypto::bip39
