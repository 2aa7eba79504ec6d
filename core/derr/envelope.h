// The result envelope handed across the C interface.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/secure.h"
#include "derr/err.h"

namespace kestrune::derr {

// The envelope carries the recovered keys, so it is built in wiping memory.
// Returns the compact JSON object of the four members, in this order.
SecureString EncodeEnvelope(std::string_view data, std::string_view log_msg, std::string_view msg,
                            bool ok);

// Returns the envelope text {"data":…,"log_msg":…,"msg":…,"ok":…}.
// data: the recovered-key file text (empty on failure); err: the failure, if any.
SecureString EnvelopeText(std::string_view data, const std::optional<Error>& err);

// Returns EnvelopeText(data, err) in a fresh malloc'd NUL-terminated buffer
// that the caller owns. Throws std::bad_alloc if the buffer cannot be
// allocated (the entry points then answer from a spare buffer).
char* resultToCChar(std::string_view data, const std::optional<Error>& err);

// Returns text in a fresh malloc'd NUL-terminated buffer (same contract).
char* toCChar(std::string_view text);

}  // namespace kestrune::derr
