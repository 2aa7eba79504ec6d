#include "cli/summary_text.h"

#include <array>
#include <utility>

namespace kestrune::cli {

std::string SummaryText(const shell::KeyFileSummary& s) {
  const std::array<std::pair<const char*, std::size_t>, 7> lines = {
      {{"记录数", s.records},
       {"钱包数", s.wallets},
       {"EVM", s.evm},
       {"Tron", s.tron},
       {"Bitcoin", s.bitcoin},
       {"Bitcoin 测试网", s.bitcoin_testnet},
       {"Solana", s.solana}}};
  std::string out;
  for (const auto& [label, count] : lines) {
    out += label;
    out += ": ";
    out += std::to_string(count);
    out += '\n';
  }
  return out;
}

}  // namespace kestrune::cli
