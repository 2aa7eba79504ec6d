// HKDF-SHA-256 (RFC 5869), the key derivation of the age file format.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/secure.h"

namespace kestrune::age {

// Derives 32 bytes from the input key material `ikm`, the `salt` (may be
// empty) and the context `info`. Returns them in wiping memory; cannot fail
// but by std::bad_alloc.
SecureBytes Hkdf32(std::span<const std::uint8_t> ikm, std::span<const std::uint8_t> salt,
                   std::string_view info);

}  // namespace kestrune::age
