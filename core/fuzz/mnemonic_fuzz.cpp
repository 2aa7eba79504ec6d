// Fuzzes the BIP39 mnemonic decoder and the share record built from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "crypto/bip39.h"
#include "init.h"
#include "manager/xi.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestrune::InitCore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view mnemonic(reinterpret_cast<const char*>(data), size);
  const auto entropy = kestrune::crypto::bip39::MnemonicToEntropy(mnemonic);
  if (!entropy) return 0;
  const std::size_t n = entropy.entropy.size();
  if (n < 16 || n > 32 || n % 4 != 0) std::abort();
  // The share value is the entropy read as a number; it fails only where no
  // secp256k1 key exists for it (zero, or not below the order).
  const auto xi = kestrune::manager::mnemonicToXi(mnemonic);
  const auto value = kestrune::manager::ScalarFromBytes(entropy.entropy);
  const bool keyable = sgn(value) > 0 && value < kestrune::manager::SecpOrder();
  if (xi.ok() != keyable || (xi && xi.value().xi != value)) std::abort();
  return 0;
}
