// Ed25519 signatures from a raw secret scalar, as the recovered-key file
// holds Solana keys (no RFC 8032 seed exists to expand): R = r·B,
// S = r + SHA-512(R ‖ A ‖ M)·a mod ℓ, which every standard Ed25519 verifier
// accepts. The nonce r is derived from the secret and the message under a
// domain tag of ours (as RFC 8032 and RFC 6979 derive theirs), never drawn
// from randomness alone; each signature is checked with libsodium's
// standard verifier before it is returned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "common/secure.h"

namespace kestrune::signing {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// Returns the public key A = a·B of a secret scalar a (32 bytes, big-endian,
// as the recovered-key file's Solana key decodes), or nothing unless
// 0 < a < ℓ.
std::optional<Ed25519PublicKey> ScalarPublicKey(const SecureBytes& scalar);

// Returns the signature of message under the secret scalar (as above), or
// nothing when the scalar is out of range or the signature does not verify
// under its public key.
std::optional<Ed25519Signature> SignWithScalar(const SecureBytes& scalar,
                                               std::span<const std::uint8_t> message);

}  // namespace kestrune::signing
