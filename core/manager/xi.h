// Party shares: mnemonic to share record, the Ed25519 share values, and the
// group public keys of combined secrets.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "derr/result.h"
#include "manager/big.h"
#include "manager/curve.h"

namespace kestrune::manager {

// One party's share: the share value and the party identifier.
struct Xi {
  Scalar xi;
  Scalar shareId;
};

// Returns the share record of one mnemonic: xi = the BIP39 entropy as a
// big-endian number (unreduced), shareId = genNewPartyIdKey(xi). Fails with
// ErrBip39Mnemonic (decoding) or ErrGenNewPartyIdKey (xi is 0).
Result<Xi> mnemonicToXi(std::string_view mnemonic);

// Returns one record per mnemonic, in list order, or the failure of the
// first mnemonic that fails (later ones are not read).
Result<std::vector<Xi>> mnemonicsToXis(std::span<const std::string_view> mnemonics);

// Returns the Ed25519 share list: for each record, in order, xi = (seed ‖
// RFC 8032 public key of seed) read as a 512-bit big-endian number mod l,
// where seed is the 32-byte form of the record's xi; shareId unchanged.
// Each xi must be below 2^256 (records from mnemonicToXi are below n).
std::vector<Xi> genEddXis(std::span<const Xi> xis);

// Returns secret·G on secp256k1 as an affine point. Fails with
// NewEcdsaPrivateKeyError (the strict key tests: secret 0, not below n)
// or NewEcPointError (off-curve point).
Result<CurvePoint> xiToEcdsaPkEcPoint(const Scalar& secret);

// Returns secret·B on edwards25519 (no hashing, no clamping) as an affine
// point. Fails with NewEddsaPrivateKeyError ("bad private scalar size" for
// a secret needing more than 32 bytes, "not on subgroup (>N)" above l,
// "zero or negative scalar" for 0, "scalarbase mult failure to get pubkey"
// when the multiple is the identity) or NewEcPointError.
Result<CurvePoint> xiToEddsaPkEcPoint(const Scalar& secret);

}  // namespace kestrune::manager
