#include "tron/tron_address.h"

#include <algorithm>

#include "common/base58.h"
#include "common/sha256.h"
#include "evm/evm_address.h"

namespace kestrune::signing {

std::string TronAddressText(const TronAddress& address) {
  const SecureString text = Base58CheckEncode(address);
  return std::string(text.begin(), text.end());
}

std::optional<TronAddress> ParseTronAddress(std::string_view text) {
  const auto bytes = Base58Decode(text);
  if (!bytes || bytes->size() != 25 || (*bytes)[0] != 0x41) return std::nullopt;
  TronAddress address;
  std::copy(bytes->begin(), bytes->begin() + 21, address.begin());
  const auto check = Sha256(Sha256(address));
  if (!std::equal(check.begin(), check.begin() + 4, bytes->begin() + 21)) return std::nullopt;
  return address;
}

std::optional<TronAddress> TronAddressOfKey(const SecureBytes& key) {
  const auto evm = EvmAddressOfKey(key);
  if (!evm) return std::nullopt;
  TronAddress address;
  address[0] = 0x41;
  std::copy(evm->begin(), evm->end(), address.begin() + 1);
  return address;
}

}  // namespace kestrune::signing
