#include "summary/key_file_summary.h"

#include <array>
#include <set>
#include <string>

#include "common/chain_tag.h"
#include "common/csv_reader.h"
#include "common/json_object.h"
#include "common/key_file.h"

namespace kestrune::shell {
namespace {

constexpr std::array<std::string_view, 4> kHeader = {"Wallet", "Chain", "Address", "Sk"};

// Adds one key row to the counts by its chain tag, in the core's dispatch
// order. Returns false for a tag the core never recovers.
bool CountChain(std::string_view chain, KeyFileSummary& s) {
  constexpr ChainTags tags;
  if (tags.IsSolana(chain)) {
    ++s.solana;
  } else if (tags.IsEvm(chain)) {
    ++s.evm;
  } else if (tags.IsTron(chain)) {
    ++s.tron;
  } else if (tags.IsBtcMainNet(chain)) {
    ++s.bitcoin;
  } else if (tags.IsBtcTestNet3(chain)) {
    ++s.bitcoin_testnet;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::variant<KeyFileSummary, std::string> SummarizeKeyFile(std::string_view text) {
  // The tip is the last line and the only one with a single field; the
  // rows before it are a regular four-field CSV.
  std::string tip_line(kSkCsvTip);
  tip_line.push_back('\n');
  if (!text.ends_with(tip_line)) return std::string("no closing tip line");
  const std::string_view rows = text.substr(0, text.size() - tip_line.size());
  if (!rows.empty() && rows.back() != '\n') return std::string("no closing tip line");

  CsvReader reader(rows);
  CsvRecord record;
  CsvRead read = reader.Read(&record);
  if (read.status == CsvStatus::kError) return "header: " + read.error;
  if (read.status == CsvStatus::kEnd || record.size() != kHeader.size()) {
    return std::string("no header");
  }
  for (std::size_t i = 0; i < kHeader.size(); ++i) {
    if (record[i] != kHeader[i]) return std::string("not the header");
  }

  KeyFileSummary summary;
  std::set<SecureString> wallets;  // labels are no secret, but leave no copy behind
  for (;;) {
    read = reader.Read(&record);
    if (read.status == CsvStatus::kError) return std::move(read.error);
    if (read.status == CsvStatus::kEnd) break;
    ++summary.records;
    wallets.emplace(record[0]);
    if (!CountChain(record[1], summary)) {
      return "record " + std::to_string(summary.records) + ": unknown chain tag";
    }
  }
  summary.wallets = wallets.size();
  return summary;
}

std::array<SummaryCount, 7> SummaryCounts(const KeyFileSummary& s) {
  return {{{"records", "记录数", s.records},
           {"wallets", "钱包数", s.wallets},
           {"evm", "EVM", s.evm},
           {"tron", "Tron", s.tron},
           {"bitcoin", "Bitcoin", s.bitcoin},
           {"bitcoinTestnet", "Bitcoin 测试网", s.bitcoin_testnet},
           {"solana", "Solana", s.solana}}};
}

SecureString KeyFileSummaryJson(const KeyFileSummary& s) {
  SecureString out;
  JsonObjectWriter object(out);
  for (const SummaryCount& c : SummaryCounts(s)) object.Number(c.member, c.count);
  object.Close();
  return out;
}

}  // namespace kestrune::shell
