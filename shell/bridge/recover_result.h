// The shell's record of the core's result envelope.
#pragma once

#include "common/secure.h"

namespace kestrune::shell {

// Field order is the order in which the record is written for the page.
struct RecoverResult {
  bool ok = false;
  SecureString data;  // the recovered-key file text on success
  SecureString msg;
  SecureString log_msg;
};

// Returns the record as compact JSON text with the members ok, data, msg,
// log_msg in that order.
SecureString RecoverResultJson(const RecoverResult& result);

}  // namespace kestrune::shell
