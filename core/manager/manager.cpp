#include "manager/manager.h"

#include <optional>
#include <string>

#include "manager/big.h"
#include "manager/chainid.h"
#include "manager/derivation_path.h"
#include "manager/gmp_memory.h"
#include "manager/re_construct.h"
#include "manager/sk.h"
#include "manager/xi.h"

namespace kestrune::manager {

namespace {

// Returns the key text of rec from its address secret, or nothing when the
// chain tag names no supported secp256k1 format.
std::optional<Result<SecureString>> formatSecpKey(const types::Address& rec,
                                                  const SecureBytes& key) {
  const std::string_view chain = rec.Chain;
  if (ChainID.IsEvm(chain)) return bytesToEvmPrivateKey(key, rec.Address);
  if (ChainID.IsTron(chain)) return bytesToTronPrivateKey(key, rec.Address);
  if (chain == "btc--1") return bytesToBtcPrivateKey(key, rec.Address, kBtcMainNet);
  if (chain == "btc--3") return bytesToBtcPrivateKey(key, rec.Address, kBtcTestNet3);
  return std::nullopt;
}

}  // namespace

Result<GroupKeys> groupKeys(std::span<const std::string_view> mnemonics) {
  auto xis = mnemonicsToXis(mnemonics);
  if (!xis) return xis.error();
  auto ecdsaSecret = reConstruct(xis.value(), Curve::Secp256k1);
  if (!ecdsaSecret) return ecdsaSecret.error();
  auto ecdsaPk = xiToEcdsaPkEcPoint(ecdsaSecret.value());
  if (!ecdsaPk) return ecdsaPk.error();
  const std::vector<Xi> eddXis = genEddXis(xis.value());
  auto eddsaSecret = reConstruct(eddXis, Curve::Edwards25519);
  if (!eddsaSecret) return eddsaSecret.error();
  auto eddsaPk = xiToEddsaPkEcPoint(eddsaSecret.value());
  if (!eddsaPk) return eddsaPk.error();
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
    const bool solana = ChainID.IsSolana(rec.Chain);
    const GroupKey& group = solana ? keys.eddsa : keys.ecdsa;
    // The derivation runs before the chain tag is judged.
    auto secret = updateXiByDerivationPath(group.secret, group.publicKey, rec.Path);
    if (!secret) return fail(secret.error());
    const SecureBytes key = BigIntTo32Bytes(secret.value());
    std::optional<Result<SecureString>> sk;
    if (solana) {
      sk = bytesToSolPrivateKey(key, rec.Address);
    } else {
      sk = formatSecpKey(rec, key);
      if (!sk) return derr::ErrUnsupportedChainID(rec.Chain);
    }
    CheckBigNumberMemory();
    if (!*sk) return fail(sk->error());
    rec.Sk = std::move(*sk).value();
  }
  return OkStatus();
}

Result<types::AddressList> DoRecover(std::span<const std::string_view> mnemonics,
                                     types::AddressList list) {
  const auto keys = groupKeys(mnemonics);
  if (!keys) return keys.error();
  if (Status done = recoverRecords(keys.value(), list); !done) return done.error();
  return list;
}

}  // namespace kestrune::manager
