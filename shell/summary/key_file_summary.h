// What a recovered-key file holds, counted without keeping any of its keys.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "common/secure.h"

namespace kestrune::shell {

// Counts of one recovered-key file. Chain families follow the core's chain
// tag dispatch: "solana…", "evm…", "tron…", "btc--1", "btc--3".
struct KeyFileSummary {
  std::size_t records = 0;  // key rows
  std::size_t wallets = 0;  // distinct Wallet values
  std::size_t evm = 0;
  std::size_t tron = 0;
  std::size_t bitcoin = 0;
  std::size_t bitcoin_testnet = 0;
  std::size_t solana = 0;

  bool operator==(const KeyFileSummary&) const = default;
};

// One count of a summary: its JSON member name, the label the window and the
// terminal tool show, and the number.
struct SummaryCount {
  const char* member;
  const char* label;
  std::size_t count;
};

// Returns the counts in the order both the JSON answer and the terminal tool
// list them: records, wallets, then the chain families.
std::array<SummaryCount, 7> SummaryCounts(const KeyFileSummary& summary);

// Reads `text`, which must be a recovered-key file as the core writes it (the
// header Wallet,Chain,Address,Sk, four-field rows, the closing tip line), with
// the core's CSV rules. Returns its counts, or a short English cause when the
// text is not such a file. Every buffer that held a field is wiped on release.
std::variant<KeyFileSummary, std::string> SummarizeKeyFile(std::string_view text);

// Returns the counts as a compact JSON object with the members records,
// wallets, evm, tron, bitcoin, bitcoinTestnet, solana in that order.
SecureString KeyFileSummaryJson(const KeyFileSummary& summary);

}  // namespace kestrune::shell
