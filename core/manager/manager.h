// The recovery pipeline: shares → group keys → per-record address secret →
// chain key text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "derr/result.h"
#include "manager/big.h"
#include "manager/curve.h"
#include "types/types.h"

namespace kestrune::manager {

// A group secret and its group public key.
struct GroupKey {
  Scalar secret;
  CurvePoint publicKey;
};

// The group keys of both curves, rebuilt once per recovery.
struct GroupKeys {
  GroupKey ecdsa;  // secp256k1
  GroupKey eddsa;  // Ed25519
};

// Returns both group keys of the three mnemonic texts (party order): the
// shares, the secp256k1 group secret and public key, the Ed25519 shares,
// the Ed25519 group secret and public key, in that order; or the first
// failure, unchanged. Like the rest of the pipeline, throws std::bad_alloc
// when memory runs out (see CheckBigNumberMemory).
Result<GroupKeys> groupKeys(std::span<const std::string_view> mnemonics);

// Fills the Sk of every record of list, in list order, under keys; or
// returns the first record's failure: a derivation or key failure wrapped
// with "recover address <Address> failed", an unsupported chain tag as
// ErrUnsupportedChainID, unwrapped. Records after a failure are left as
// they were.
Status recoverRecords(const GroupKeys& keys, types::AddressList& list);

// Returns the address text that a record of chain tag chain and derivation
// path path must hold under keys to be recovered: the address that the
// chain's key formatter rebuilds from the record's address secret (same
// derivation and chain dispatch as recoverRecords). Fails with the
// derivation's or the key check's Err, unwrapped, or ErrUnsupportedChainID.
// For making wallet data files (tests, benchmarks); the recovery never
// calls it.
Result<std::string> recordAddress(const GroupKeys& keys, std::string_view chain,
                                  std::string_view path);

// Returns list with every record's Sk filled, or the first failure:
// groupKeys, then recoverRecords. mnemonics: the three mnemonic texts in
// party order. The group keys are rebuilt on every call, also for an empty
// list.
Result<types::AddressList> DoRecover(std::span<const std::string_view> mnemonics,
                                     types::AddressList list);

}  // namespace kestrune::manager
