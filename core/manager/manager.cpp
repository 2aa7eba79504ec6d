/*
 * Turns mnemonic texts into a secp256k1 and an Ed25519 group key, then gives wallet records the
 * private key text for their chain and derivation path. DoRecover runs groupKeys once and hands
 * the result to recoverRecords, which derives a record's address secret, picks a key format by
 * chain tag and lets it produce Sk. recordAddress shares that derivation and dispatch but stops at
 * the address. Failures travel back as error values, while a big-number memory shortage surfaces
 * as std::bad_alloc.
 */
#include "manager/manager.h"

#include <optional>
#include <string>

#include "manager/big.h"
#include "manager/chainid.h"
#include "manager/child_offsets.h"
#include "manager/gmp_memory.h"
#include "manager/re_construct.h"
#include "manager/sk.h"
#include "manager/xi.h"

namespace kestrune::manager {

namespace {

// A chain's key format: the address its key bytes give, and the key
// formatter that proves the address and makes the Sk text.
struct KeyFormat {
  Result<std::string> (*address)(std::span<const std::uint8_t> key);
  Result<SecureString> (*sk)(std::span<const std::uint8_t> key, std::string_view address);
};

// Returns the key format the chain tag selects, in the dispatch order, or
// nothing when it names no supported format.
const KeyFormat* keyFormatOf(std::string_view chain) {
  // Static storage keeps the returned pointers valid after the call. The Bitcoin lambdas capture
  // nothing, so they convert to plain function pointers while fixing the network.
  static constexpr KeyFormat kSol{solAddressOfKey, bytesToSolPrivateKey};
  static constexpr KeyFormat kEvm{evmAddressOfKey, bytesToEvmPrivateKey};
  static constexpr KeyFormat kTron{tronAddressOfKey, bytesToTronPrivateKey};
  static constexpr KeyFormat kBtcMain{
      [](std::span<const std::uint8_t> key) { return btcAddressOfKey(key, kBtcMainNet); },
      [](std::span<const std::uint8_t> key, std::string_view address) {
        return bytesToBtcPrivateKey(key, address, kBtcMainNet);
      }};
  static constexpr KeyFormat kBtcTest{
      [](std::span<const std::uint8_t> key) { return btcAddressOfKey(key, kBtcTestNet3); },
      [](std::span<const std::uint8_t> key, std::string_view address) {
        return bytesToBtcPrivateKey(key, address, kBtcTestNet3);
      }};
  if (ChainID.IsSolana(chain)) return &kSol;
  if (ChainID.IsEvm(chain)) return &kEvm;
  if (ChainID.IsTron(chain)) return &kTron;
  if (ChainID.IsBtcMainNet(chain)) return &kBtcMain;
  if (ChainID.IsBtcTestNet3(chain)) return &kBtcTest;
  return nullptr;
}

// Returns the 32-byte address secret of a record of chain and path under
// keys: Solana records on the Ed25519 group, all others on secp256k1 (the
// derivation runs before the chain tag is judged); or the derivation's Err.
Result<SecureBytes> addressSecret(const GroupKeys& keys, std::string_view chain,
                                  std::string_view path) {
  // Secret and public key must come from the same group: the offset is computed from the public
  // key and added modulo the order of that key's curve.
  const GroupKey& group = ChainID.IsSolana(chain) ? keys.eddsa : keys.ecdsa;
  auto secret = updateXiByDerivationPath(group.secret, group.publicKey, path);
  if (!secret) return secret.error();
  return BigIntTo32Bytes(secret.value());
}

}  // namespace

Result<GroupKeys> groupKeys(std::span<const std::string_view> mnemonics) {
  auto xis = mnemonicsToXis(mnemonics);
  if (!xis) return xis.error();
  auto ecdsaSecret = reConstruct(xis.value(), Curve::Secp256k1);
  if (!ecdsaSecret) return ecdsaSecret.error();
  auto ecdsaPk = xiToEcdsaPkEcPoint(ecdsaSecret.value());
  if (!ecdsaPk) return ecdsaPk.error();
  // The Ed25519 shares are made from the decoded shares, not from the secp256k1 secret rebuilt
  // above.
  const std::vector<Xi> eddXis = genEddXis(xis.value());
  auto eddsaSecret = reConstruct(eddXis, Curve::Edwards25519);
  if (!eddsaSecret) return eddsaSecret.error();
  auto eddsaPk = xiToEddsaPkEcPoint(eddsaSecret.value());
  if (!eddsaPk) return eddsaPk.error();
  // Throws if an allocation above had to use the reserve, so a shortage ends the call before any
  // key is handed out.
  CheckBigNumberMemory();
  return GroupKeys{{std::move(ecdsaSecret).value(), std::move(ecdsaPk).value()},
                   {std::move(eddsaSecret).value(), std::move(eddsaPk).value()}};
}

Status recoverRecords(const GroupKeys& keys, types::AddressList& list) {
  for (types::Address& rec : list) {
    const auto fail = [&rec](const derr::Error& e) {
      std::string context = "recover address ";
      context.append(rec.Address.view()).append(" failed");
      return derr::Wrap(e, context);
    };
    // Derivation comes before the tag lookup, so a record with both a malformed path and an
    // unknown tag reports the path error.
    auto key = addressSecret(keys, rec.Chain, rec.Path);
    if (!key) return fail(key.error());
    const KeyFormat* format = keyFormatOf(rec.Chain);
    if (format == nullptr) return derr::ErrUnsupportedChainID(rec.Chain);
    auto sk = format->sk(key.value(), rec.Address);
    // Checked before sk is examined, so that a memory shortage is thrown as such instead of being
    // reported as this record's key failure.
    CheckBigNumberMemory();
    if (!sk) return fail(sk.error());
    rec.Sk = std::move(sk).value();
  }
  return OkStatus();
}

Result<std::string> recordAddress(const GroupKeys& keys, std::string_view chain,
                                  std::string_view path) {
  auto key = addressSecret(keys, chain, path);
  if (!key) return key.error();
  const KeyFormat* format = keyFormatOf(chain);
  if (format == nullptr) return derr::ErrUnsupportedChainID(chain);
  return format->address(key.value());
}

Result<types::AddressList> DoRecover(std::span<const std::string_view> mnemonics,
                                     types::AddressList list) {
  const auto keys = groupKeys(mnemonics);
  if (!keys) return keys.error();
  // list is this function's own parameter: if the third record fails, the Sk texts already filled
  // for the first two are dropped with it.
  if (Status done = recoverRecords(keys.value(), list); !done) return done.error();
  return list;
}

}  // namespace kestrune::manager
