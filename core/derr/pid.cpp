// Errors of mnemonic decoding and party identifiers.
#include "derr/err.h"

namespace kestrune::derr {

namespace {
constexpr std::string_view kMnemonicMsg = "助记词错误，请检测助记词是否正确";
}

Error ErrBip39Mnemonic(std::string_view detail) {
  std::string log = "bip39 mnemonic error:";
  log += detail;
  return MakeErr(std::string(kMnemonicMsg), std::move(log));
}

Error ErrGenNewPartyIdKey(std::string_view detail) {
  std::string log = "new party id key error:";
  log += detail;
  return MakeErr(std::string(kMnemonicMsg), std::move(log));
}

}  // namespace kestrune::derr
