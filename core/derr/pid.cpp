// Errors of mnemonic decoding and party identifiers.
#include "derr/err.h"

namespace kestrune::derr {

namespace {
constexpr std::string_view kMnemonicMsg = "助记词错误，请检测助记词是否正确";
}

Error ErrBip39Mnemonic(std::string_view detail) {
  return PrefixedErr(kMnemonicMsg, "bip39 mnemonic error:", detail);
}

Error ErrGenNewPartyIdKey(std::string_view detail) {
  return PrefixedErr(kMnemonicMsg, "new party id key error:", detail);
}

}  // namespace kestrune::derr
