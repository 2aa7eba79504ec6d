/*
 * Gathers the known secrets of one fixture case and hands them to the allocator shim, which looks
 * for them in released memory. FixtureSecrets builds the list from intermediate.json, the
 * recovered-key file and the case's mnemonics; WatchAndWipe registers each entry and wipes it. The
 * text flag set while collecting decides which shim function gets the entry. The shim searches
 * only blocks released after the registration, so both calls belong before the work being checked.
 */
#include "common/testing/fixture_secrets.h"

#include <dlfcn.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/hex.h"
#include "common/secure.h"
#include "common/testing/shim_api.h"

namespace kestrune::hygiene {

namespace {

// Stores the decoded bytes rather than the digits, with text set to false, because the shim
// searches for a value's binary form.
void AddValue(std::vector<Secret>& out, std::string label, const nlohmann::json& hex) {
  auto bytes = HexDecode<std::string>(hex.get<std::string>());
  if (!bytes) throw std::runtime_error("bad hexadecimal text in intermediate.json");
  out.push_back(Secret{std::move(label), std::move(*bytes), false});
}

// The key texts: the last field of every row of the recovered-key file
// (keys hold no comma or quote). Header, tip line and the fragments of
// quoted multi-line labels are too short or not key-like and are skipped.
void AddKeyTexts(std::vector<Secret>& out, const std::string& prefix, std::string csv) {
  std::size_t start = 0, row = 0;
  while (start < csv.size()) {
    std::size_t end = csv.find('\n', start);
    if (end == std::string::npos) end = csv.size();
    // rfind runs backwards from the line end and can land in an earlier row, so a comma before
    // start means this row has none.
    const std::size_t comma = csv.rfind(',', end);
    if (comma != std::string::npos && comma >= start) {
      std::string field = csv.substr(comma + 1, end - comma - 1);
      // Each kept text also has to fit the shim's limit of 16 to 160 bytes.
      const bool keyLike = field.size() >= 40 && field.find('"') == std::string::npos;
      if (keyLike) {
        // row counts kept key texts, not lines: with a header and a tip line above it, the first
        // key is still number 1.
        out.push_back(
            Secret{prefix + " key text " + std::to_string(++row), std::move(field), true});
      }
      // A skipped field still holds its copy of the row's text here.
      WipeString(field);
    }
    start = end + 1;
  }
  WipeString(csv);
}

}  // namespace

std::vector<Secret> FixtureSecrets(const std::filesystem::path& dir, const Case& c) {
  std::vector<Secret> out;
  // Without intermediate.json the list stays empty, so the case's mnemonics are not watched
  // either.
  if (!std::filesystem::exists(dir / "intermediate.json")) return out;
  const std::string name = c.name;
  const auto j = nlohmann::json::parse(ReadFile(dir / "intermediate.json"));
  int party = 0;
  for (const auto& p : j.at("parties")) {
    ++party;
    AddValue(out, name + " party " + std::to_string(party) + " xi", p.at("xi"));
    AddValue(out, name + " party " + std::to_string(party) + " eddXi", p.at("eddXi"));
  }
  AddValue(out, name + " secp256k1 group secret", j.at("secp256k1").at("groupSecret"));
  AddValue(out, name + " edwards25519 group secret", j.at("edwards25519").at("groupSecret"));
  int record = 0;
  for (const auto& r : j.at("addressSecrets")) {
    AddValue(out, name + " record " + std::to_string(++record) + " address secret",
             r.at("addressSecret"));
  }
  AddKeyTexts(out, name, ReadFile(dir / "expected-recovered.csv"));
  for (int i = 0; i < 3; ++i) {
    out.push_back(Secret{name + " mnemonic " + std::to_string(i + 1),
                         std::string(c.shares[i].begin(), c.shares[i].end()), true});
  }
  return out;
}

bool WatchAndWipe(std::vector<Secret>& secrets, int* watched) {
  // dlsym gives null when the shim is not preloaded; the loop then only wipes.
  const auto watchValue = reinterpret_cast<kestrune_shim_watch_value_fn>(
      dlsym(RTLD_DEFAULT, "kestrune_shim_watch_value"));
  const auto watchText = reinterpret_cast<kestrune_shim_watch_text_fn>(
      dlsym(RTLD_DEFAULT, "kestrune_shim_watch_text"));
  *watched = 0;
  for (Secret& s : secrets) {
    if (watchValue != nullptr && watchText != nullptr) {
      *watched += s.text ? watchText(s.label.c_str(), s.bytes.data(), s.bytes.size())
                         : watchValue(s.label.c_str(),
                                      reinterpret_cast<const unsigned char*>(s.bytes.data()),
                                      s.bytes.size());
    }
    // Must come before clear(): an intact copy freed there would itself be a hit, since its
    // content is already watched.
    WipeString(s.bytes);
  }
  secrets.clear();
  // Tells whether the shim was found, not whether it took every secret: *watched stays below the
  // list's size when it refuses a short value.
  return watchValue != nullptr && watchText != nullptr;
}

}  // namespace kestrune::hygiene
