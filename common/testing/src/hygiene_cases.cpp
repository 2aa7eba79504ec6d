/*
 * Loads a fixture case from its folder, derives failing cases from it and judges the envelope that
 * comes back. A case is judged in one of three ways, which CheckEnvelope tries in this order:
 * failureOnly, set by FailingVariants; a log_msg prefix, set by ReadCase from case.json; otherwise
 * equality with the expected text, byte for byte.
 */
#include "common/testing/hygiene_cases.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <variant>

#include "common/share_lines.h"

namespace kestrune::hygiene {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text;
}

Case ReadCase(const std::filesystem::path& dir) {
  Case c;
  const std::filesystem::path clean = dir.lexically_normal();
  // A path with a trailing slash, such as "fixtures/public-1/", has an empty filename, so the name
  // is taken from its parent path: "public-1".
  c.name = (clean.has_filename() ? clean : clean.parent_path()).filename().string();
  std::string shares = ReadFile(dir / "shares.txt");
  auto split = SplitShareLines(shares);
  // Wiped before the check, so that the raw text is gone on the throwing path as well.
  WipeString(shares);
  if (std::holds_alternative<std::size_t>(split)) {
    throw std::runtime_error(c.name + ": shares.txt does not hold three lines");
  }
  c.shares = std::get<std::array<SecureString, 3>>(std::move(split));
  c.wallet = ReadFile(dir / "wallet.csv");
  c.expected = ReadFile(dir / "expected-envelope.json");
  if (std::filesystem::exists(dir / "case.json")) {
    const auto about = nlohmann::json::parse(ReadFile(dir / "case.json"));
    // A case.json without "compare" counts as "exact". An empty log_msg_prefix also leaves the
    // case on the exact comparison.
    if (about.value("compare", "exact") == "prefix-only") {
      c.logMsgPrefix = about.at("log_msg_prefix").get<std::string>();
    }
  }
  return c;
}

std::vector<Case> FailingVariants(const Case& c) {
  // Each record is appended directly to the wallet text, which therefore has to end in a line
  // feed. 2147483648 is 2^31, the first hardened index.
  static constexpr const char* kLastRecords[][2] = {
      {"address-mismatch", "x,,,evm,0x0000000000000000000000000000000000000000,main/1/0\n"},
      {"unsupported-chain", "x,,,btc,bc1qx,main/1/0\n"},
      {"hardened-index", "x,,,solana,x,main/1/2147483648\n"},
  };
  std::vector<Case> out;
  for (const auto& [name, record] : kLastRecords) {
    Case v;
    v.name = c.name + "+" + name;
    v.shares = c.shares;
    v.wallet = c.wallet + record;
    // expected stays empty, because CheckEnvelope returns for such a case before reading it.
    v.failureOnly = true;
    out.push_back(std::move(v));
  }
  return out;
}

std::string CheckEnvelope(const Case& c, const char* env) {
  if (env == nullptr) return "no envelope";
  if (c.failureOnly) {
    // The failure of the last record, not of the file or the mnemonics.
    const std::string_view e = env;
    // Both accepted beginnings demand an empty data member, so an envelope that carries data does
    // not pass as a failure.
    const bool recordFailed = e.starts_with(R"({"data":"","log_msg":"recover address )") ||
                              e.starts_with(R"({"data":"","log_msg":"unsupported chainID:)");
    return recordFailed && e.ends_with(R"(,"ok":false})") ? "" : "not the last record's failure";
  }
  if (c.logMsgPrefix.empty()) return c.expected == env ? "" : "envelope differs";
  // With exceptions switched off, malformed text gives a discarded value, which becomes a reason
  // below instead of a throw.
  const auto got = nlohmann::json::parse(env, nullptr, false);
  const auto want = nlohmann::json::parse(c.expected, nullptr, false);
  if (got.is_discarded() || !got.is_object()) return "envelope is no JSON object";
  for (const char* member : {"data", "msg", "ok"}) {
    if (!got.contains(member) || got[member] != want.at(member)) {
      return std::string("member ") + member + " differs";
    }
  }
  const auto& log = got.value("log_msg", std::string());
  // compare stops at the end of log, so a log_msg shorter than the prefix counts as different.
  if (log.compare(0, c.logMsgPrefix.size(), c.logMsgPrefix) != 0) return "log_msg prefix differs";
  return "";
}

void WipeCase(Case& c) {
  // Goes by capacity, not size, to reach bytes left behind the current end of the string.
  for (SecureString& s : c.shares) Wipe(s.data(), s.capacity());
  WipeString(c.wallet);
  WipeString(c.expected);
}

}  // namespace kestrune::hygiene
