// The recovery pipeline: shares → group keys → per-record address secret →
// chain key text.
#pragma once

#include <span>
#include <string_view>

#include "types/types.h"
#include "util/result.h"

namespace kestrune::manager {

// Returns list with every record's Sk filled, or the first failure.
// mnemonics: the three mnemonic texts in party order. The group keys are
// rebuilt on every call, also for an empty list. A record's derivation or
// key failure is wrapped with "recover address <Address> failed"; an
// unsupported chain tag fails with ErrUnsupportedChainID, unwrapped.
Result<types::AddressList> DoRecover(std::span<const std::string_view> mnemonics,
                                     types::AddressList list);

}  // namespace kestrune::manager
