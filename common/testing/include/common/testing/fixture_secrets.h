// The known secrets of the fixtures that come with their intermediate values,
// handed to the preloaded allocator shim.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "common/testing/hygiene_cases.h"

namespace kestrune::hygiene {

// One secret to watch: a value (big-endian bytes) or a text.
struct Secret {
  std::string label;  // names the secret, never shows it
  std::string bytes;  // the value's bytes or the text
  bool text = false;
};

// Returns the secrets of a fixture folder: from intermediate.json each
// party's share value and Ed25519 share value, both group secrets and every
// record's address secret; from expected-recovered.csv every key text; and
// the case's three mnemonics. Returns none when the folder holds no
// intermediate.json.
std::vector<Secret> FixtureSecrets(const std::filesystem::path& dir, const Case& c);

// Registers every secret with the shim, then wipes and clears the list.
// Returns false when the shim is not loaded. watched: set to the count of
// secrets the shim accepted.
bool WatchAndWipe(std::vector<Secret>& secrets, int* watched);

}  // namespace kestrune::hygiene
