// The fallback of the envelope reader: the JSON library's SAX parser, which
// names the first fault of an envelope the fast path refused.
#pragma once

#include <string_view>
#include <variant>

#include "bridge/recover_result.h"
#include "common/secure.h"

namespace kestrune::shell {

// Reads `text` as ParseEnvelope does, with the JSON library's SAX parser.
// Returns the record, or the description of the first fault (its kind with
// line and column). The library's token buffers may keep copies of what it
// read in released memory; string values it reads are wiped in its buffer.
std::variant<RecoverResult, SecureString> ReadEnvelopeSax(std::string_view text);

}  // namespace kestrune::shell
