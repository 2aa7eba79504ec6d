// The embedded word list and mnemonic decoding: lengths, white space,
// failure texts and their order.
#include "crypto/bip39.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/sha256.h"
#include "data/bip39_english.h"
#include "shares_helpers.h"

namespace kestrune::crypto::bip39 {
namespace {

// Published BIP39 vectors and mnemonics of the other lengths.
constexpr std::string_view kMnemonic12 =
    "legal winner thank year wave sausage worth useful legal winner thank yellow";
// The words are pairwise distinct, so a decoder that swapped, dropped or repeated one could not
// still give kEntropy24 unnoticed.
constexpr std::string_view kMnemonic24 =
    "abandon agree hole marble exact wild broccoli ahead demise foot brave wonder weekend "
    "animal mimic master filter design carbon crystal rookie group knife vicious";
// 24 words carry 24 * 11 = 264 bits: 256 of entropy, then 8 of checksum. The first 11 bits here
// are zero, which is word 0, `abandon`; the next 11, 00000101000, are 40, which is `agree`.
constexpr std::string_view kEntropy24 =
    "0000a1b2c3d4e5f60718293a4b5c6d7e8f9012233445566778899aabbccddeef";

// Folds both outcomes into one string so that tests need a single comparison. The prefix contains
// letters that hex lacks, so a failure can't be mistaken for an entropy.
std::string Decoded(std::string_view mnemonic) {
  const auto r = MnemonicToEntropy(mnemonic);
  return r ? HexEncode(r.entropy) : "error: " + std::string(FailureText(r));
}

// Splits on single spaces and copies the pieces. Two spaces in a row would give an empty word, and
// an empty text gives one empty word, so it suits the constants above but not the white space
// cases.
std::vector<std::string> Words(std::string_view m) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= m.size(); ++i) {
    // The end of the text counts as a separator, which flushes the last word. The size test must
    // come first, because m[i] is out of range there.
    if (i == m.size() || m[i] == ' ') {
      out.emplace_back(m.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

// Puts sep between words but not before the first or after the last, so Join(Words(m), " ") gives
// back a singly spaced m.
std::string Join(const std::vector<std::string>& words, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i) out += sep;
    out += words[i];
  }
  return out;
}

// The digest pins the text byte for byte, including its line ends; the index checks then show that
// lookup counts from 0, up to 2047 for the last word.
TEST(Bip39WordListTest, IsTheStandardEnglishList) {
  const std::string_view text = data::Bip39EnglishText();
  const auto digest = Sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  EXPECT_EQ(HexEncode(digest), "2f5eed53a4727b4bf8880d8f3f199efc90e58503646d9ff8eff3a2ed3b24dbda");
  EXPECT_EQ(WordIndex("abandon"), 0);
  EXPECT_EQ(WordIndex("zoo"), 2047);
  EXPECT_EQ(WordIndex("legal"), 1019);
  // Lookup is exact: no case folding, no trimming and no prefix match. The empty string is absent
  // too, and absence is -1 because 0 is a real index.
  for (const char* w : {"", "Abandon", "abandon ", "zoo\n", "abando"}) EXPECT_EQ(WordIndex(w), -1);
}

// Three words hold 33 bits, 32 of entropy and 1 of checksum, so 12, 15, 18, 21 and 24 words give
// 16, 20, 24, 28 and 32 bytes.
TEST(Bip39DecodeTest, EveryLengthGivesItsEntropy) {
  struct Case {
    std::string_view mnemonic, entropy;
  };
  // In the all-ones case 23 words cover 253 bits, so the last word holds the remaining 3 entropy
  // bits and 8 checksum bits. That is why it ends in `vote` and not in another `zoo`.
  const Case cases[] = {
      {kMnemonic12, "7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f"},
      {"demise fox slot garment document speak birth obscure female stable school hire jelly "
       "later bread",
       "3a4b8b302ff407a185acc254fa7b0336077cfa86"},
      {"letter advice cage absurd amount doctor acoustic avoid letter advice cage absurd amount "
       "doctor acoustic avoid letter always",
       "808080808080808080808080808080808080808080808080"},
      {"scan oil session attack off embark claim asthma catalog often fatigue satisfy armed "
       "mimic toast alter cactus crystal leisure unhappy fly",
       "c0333b11073994908a687023f3354f5fa0bd19b8c03b2006a9fef6a5"},
      {kMnemonic24, kEntropy24},
      {"zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo "
       "zoo vote",
       "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},
      {"abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
       "abandon art",
       "0000000000000000000000000000000000000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entropy.size() / 2);
    EXPECT_EQ(Decoded(c.mnemonic), c.entropy);
  }
}

TEST(Bip39DecodeTest, EveryWhiteSpaceCharacterSeparatesWords) {
  const auto words = Words(kMnemonic24);
  // Separators between words, and white space around the whole text.
  const char* seps[] = {"  ",     "\t",     "\n",     "\r\n",   "\v\f",        "\u0085",
                        "\u00a0", "\u1680", "\u2000", "\u2003", "\u200a",      "\u2028",
                        "\u2029", "\u202f", "\u205f", "\u3000", " \t\u3000\n "};
  for (const char* sep : seps) {
    // Shown as hex because the separators are invisible in a test log; "\r\n" reads 0d0a. strlen
    // is enough since none of them contains a NUL.
    SCOPED_TRACE(HexEncode({reinterpret_cast<const std::uint8_t*>(sep), std::strlen(sep)}));
    // A run such as "\r\n" has to count as one break. An empty word between its characters would
    // push the count past 24 and fail the decoding.
    EXPECT_EQ(Decoded(Join(words, sep)), kEntropy24);
    EXPECT_EQ(Decoded(std::string(sep) + std::string(kMnemonic24) + sep), kEntropy24);
  }
}

TEST(Bip39DecodeTest, FailuresAndTheirOrder) {
  auto words = Words(kMnemonic24);
  // The 24 words with word i replaced by w (and word j by v, if given).
  const auto with = [&](std::size_t i, std::string w, std::size_t j = 0, std::string v = "") {
    // Works on a copy, so one case can't alter the next. An empty v means no second replacement,
    // which keeps the default j = 0 from touching word 0.
    auto copy = words;
    if (!v.empty()) copy[j] = std::move(v);
    copy[i] = std::move(w);
    return Join(copy, " ");
  };
  // Merges words 0 and 1 with a non-White_Space separator; the text still
  // has 24 words if word 1 is kept once more.
  const auto merged = [&](std::string_view sep) {
    // Gives "abandon<sep>agree agree hole ...". If sep doesn't split, that is 1 + 23 = 24 words
    // and the failure names the merged word; if it did split, there would be 25 and the failure
    // would be the count's.
    return words[0] + std::string(sep) + words[1] + " " +
           Join(words, " ").substr(words[0].size() + 1);
  };
  // Takes the first n words; n may not exceed 24, or the end iterator would run past the vector.
  auto first = [&](std::size_t n) {
    return Join(std::vector<std::string>(words.begin(), words.begin() + static_cast<long>(n)), " ");
  };
  struct Case {
    std::string name, text, error;
  };
  // The count is judged before lookup, and lookup before the checksum. Some literals are split
  // after a hex escape because a following `a` or `c` would be read as another hex digit.
  const Case cases[] = {
      {"empty", "", "Invalid mnenomic"},
      {"white space only", " \t\n\u3000", "Invalid mnenomic"},
      {"1 word", first(1), "Invalid mnenomic"},
      {"11 words", first(11), "Invalid mnenomic"},
      {"13 words", first(13), "Invalid mnenomic"},
      {"14 words", first(14), "Invalid mnenomic"},
      {"23 words", first(23), "Invalid mnenomic"},
      {"25 words", std::string(kMnemonic24) + " zoo", "Invalid mnenomic"},
      {"27 words", std::string(kMnemonic24) + " zoo zoo zoo", "Invalid mnenomic"},
      {"48 words", std::string(kMnemonic24) + " " + std::string(kMnemonic24), "Invalid mnenomic"},
      {"count before lookup", first(12) + " Zoo", "Invalid mnenomic"},
      {"upper-case word", with(5, "Wild"), "word `Wild` not found in reverse map"},
      {"all capitals", with(0, "ABANDON"), "word `ABANDON` not found in reverse map"},
      {"first unknown word named", with(7, "nope", 0, "Abandon"),
       "word `Abandon` not found in reverse map"},
      {"invalid UTF-8 stays in the word",
       with(3,
            "ab\xff\xc3"
            "c"),
       "word `ab\xff\xc3"
       "c` not found in reverse map"},
      {"truncated ideographic space is no separator", merged("\xe3\x80"),
       "word `abandon\xe3\x80"
       "agree` not found in reverse map"},
      {"zero width space is no separator", merged("\u200b"),
       "word `abandon\u200bagree` not found in reverse map"},
      {"byte order mark is no separator", merged("\ufeff"),
       "word `abandon\ufeffagree` not found in reverse map"},
      {"mongolian vowel separator is no separator", merged("\u180e"),
       "word `abandon\u180eagree` not found in reverse map"},
      {"NUL is no separator", merged(std::string_view("\0", 1)),
       std::string("word `abandon") + '\0' + "agree` not found in reverse map"},
      {"24-word checksum", with(23, "abandon"), "Checksum incorrect"},
      {"12-word checksum", std::string(kMnemonic12.substr(0, kMnemonic12.rfind(' '))) + " zoo",
       "Checksum incorrect"},
      {"all abandon", Join(std::vector<std::string>(24, "abandon"), " "), "Checksum incorrect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares whole std::string values, so the case with an embedded NUL is checked past that
    // byte as well.
    EXPECT_EQ(Decoded(c.text), "error: " + c.error);
  }
}

}  // namespace
}  // namespace kestrune::crypto::bip39
