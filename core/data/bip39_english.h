// The BIP39 English word list, embedded by the build from bip39_english.txt.
#pragma once

#include <string_view>

namespace kestrune::data {

// Returns the 2048 words in list order, each followed by one line feed.
std::string_view Bip39EnglishText();

}  // namespace kestrune::data
