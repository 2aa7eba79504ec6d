// Reads the result envelope that the core's Recover returns.
#pragma once

#include <string_view>
#include <variant>

#include "bridge/recover_result.h"
#include "common/secure.h"

namespace kestrune::shell {

// Parses `text` (well-formed UTF-8) as a result envelope: one JSON object,
// optionally surrounded by JSON white space, whose keys ok (boolean), data
// and msg (strings) are required and log_msg (string) is optional. Other keys
// are skipped whatever their value. A repeated key, a missing required key,
// a value of the wrong type or anything after the object is a fault.
// Returns the record, or the reader's description of the first fault (its
// kind with line and column).
std::variant<RecoverResult, SecureString> ParseEnvelope(std::string_view text);

}  // namespace kestrune::shell
