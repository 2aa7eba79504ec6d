// The fast path of the envelope reader: a hand-written reader for envelopes
// without a fault.
#pragma once

#include <optional>
#include <string_view>

#include "bridge/recover_result.h"

namespace kestrune::shell {

// Reads `text` as ParseEnvelope does, without the JSON library, whose token
// buffers would leave copies of the keys in released memory: string values
// are decoded straight into the record's wiping strings. Returns nothing at
// any fault, without saying which.
std::optional<RecoverResult> ReadSoundEnvelope(std::string_view text);

}  // namespace kestrune::shell
