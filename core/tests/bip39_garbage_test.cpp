// Bad input for the mnemonic decoder: binary garbage, invalid UTF-8 and
// texts of 50 MB each get an answer (a share or a failure), never a crash or
// a hang. Run under the sanitizers too.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "manager/xi.h"
#include "shares_helpers.h"

namespace kestrune::manager {
namespace {

using testing::LogMsgOf;

constexpr std::size_t kBig = 50u << 20;

// True for the failure texts that decoding any text may give.
bool IsDecoderFailure(const std::string& log) {
  const std::string p = "bip39 mnemonic error:";
  if (log.rfind(p, 0) != 0) return false;
  const std::string rest = log.substr(p.size());
  return rest == "Invalid mnenomic" || rest == "Checksum incorrect" ||
         (rest.rfind("word `", 0) == 0 && rest.size() >= 32 &&
          rest.compare(rest.size() - 26, 26, "` not found in reverse map") == 0);
}

TEST(Bip39GarbageTest, RandomBytesAndInvalidUtf8GetAFailure) {
  std::mt19937 rng(20240611);
  // Byte pools: any byte; continuation and lead bytes without their
  // partners, overlongs, surrogates and out-of-range leads, mixed with blanks.
  const std::string pools[] = {
      "",
      "\x80\xbf\xc0\xc1\xc2\xe0\xed\xf0\xf4\xf5\xff \t\xe3\x80\x80",
  };
  for (const std::string& pool : pools) {
    for (int round = 0; round < 300; ++round) {
      std::string text(std::uniform_int_distribution<std::size_t>(0, 600)(rng), '\0');
      for (char& c : text) {
        c = pool.empty()
                ? static_cast<char>(rng())
                : pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(rng)];
      }
      const auto r = mnemonicToXi(text);
      ASSERT_TRUE(IsDecoderFailure(LogMsgOf(r))) << "round " << round;
    }
  }
}

TEST(Bip39GarbageTest, FiftyMegabyteTextsGetTheirFailure) {
  struct Case {
    const char* name;
    std::string text;
    std::string log;
  };
  std::string one_word(kBig, 'a');
  std::string many_words;
  many_words.reserve(kBig);
  while (many_words.size() + 8 <= kBig) many_words += "abandon ";
  std::string binary(kBig, '\0');
  std::mt19937 rng(7);
  for (char& c : binary) c = static_cast<char>(rng() & 0xff);
  // 23 list words, then one 50 MB word: the word count is right, so the
  // failure names the huge word.
  std::string long_last;
  for (int i = 0; i < 23; ++i) long_last += "zoo ";
  long_last += std::string(kBig, 'z');
  Case cases[] = {
      {"one word", std::move(one_word), "bip39 mnemonic error:Invalid mnenomic"},
      {"six million words", std::move(many_words), "bip39 mnemonic error:Invalid mnenomic"},
      {"long last word", std::move(long_last),
       "bip39 mnemonic error:word `" + std::string(kBig, 'z') + "` not found in reverse map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = mnemonicToXi(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(LogMsgOf(r) == c.log);  // no 50 MB diff on failure
  }
  EXPECT_TRUE(IsDecoderFailure(LogMsgOf(mnemonicToXi(binary))));
}

}  // namespace
}  // namespace kestrune::manager
