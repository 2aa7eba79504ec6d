// The batch review as JSON, for a page that shows it: the same texts as
// BatchReviewText, one object a line, so that the window and the terminal
// tell the operator the same things.
#pragma once

#include <string>

#include "batch/batch.h"

namespace kestrune::signing {

// Returns {"lines":[…],"totals":[{"asset","recipient","amount"}…],"warnings":[…]}.
// Each line: {"line","chain","family" ("evm", "bitcoin", "tron", "solana"),
// "network", "sender", "recipients":[{"address","amount","raw","asset",
// "change"}…], "fee", "detail":[…], "warnings":[…]}. The network is the
// chain's name ("BNB Smart Chain（chain id 56）", "比特币主网", "Tron",
// "Solana"); the sender is the EVM or Tron sender, a Bitcoin line's own
// input addresses joined by ", ", or a Solana fee payer; an amount is in
// the asset's unit, or its raw integer where the unit is not known offline
// (tokens). The fee and detail lines are the terminal review's lines, without
// their line ends; a line's warnings are its review's warnings, and the
// top-level warnings are all of them, each led by "第 N 行：".
std::string BatchReviewJson(const BatchReview& review);

}  // namespace kestrune::signing
