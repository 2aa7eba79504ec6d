/*
 * Turns the text of a recovered-key file into watch-only JSON by walking its records twice over.
 * ReadRecoveredKeys first accepts or refuses the whole text and gives the key lookup; then a CSV
 * pass takes wallet, chain and address from each record. FamilyOf maps the chain to a key family,
 * the lookup finds the key, and CheckedPublicKey derives the address again before its public key
 * may enter the output. One mismatch ends the export with an error and no partial JSON.
 */
#include "commands/watch_only.h"

#include <secp256k1.h>

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "commands/descriptor_checksum.h"
#include "common/base58.h"
#include "common/bech32.h"
#include "common/chain_tag.h"
#include "common/csv_reader.h"
#include "common/hex.h"
#include "common/keccak256.h"
#include "common/key_file.h"
#include "common/ripemd160.h"
#include "common/sha256.h"
#include "keys/recovered_keys.h"
#include "shared/secp256k1_context.h"
#include "solana/scalar_ed25519.h"

namespace kestrune::shell {
namespace {

using Json = nlohmann::ordered_json;
using signing::KeyFamily;

// A tag outside these groups gives nothing, which WatchOnlyJson reports as a mismatch of that
// record. Testnet has its own family because its addresses carry a different prefix.
std::optional<KeyFamily> FamilyOf(std::string_view chain) {
  constexpr ChainTags tags;
  if (tags.IsEvm(chain)) return KeyFamily::kEvm;
  if (tags.IsTron(chain)) return KeyFamily::kTron;
  if (tags.IsBtcMainNet(chain)) return KeyFamily::kBitcoin;
  if (tags.IsBtcTestNet3(chain)) return KeyFamily::kBitcoinTestnet;
  if (tags.IsSolana(chain)) return KeyFamily::kSolana;
  return std::nullopt;
}

// The secp256k1 public key of a secret, serialized compressed or not.
std::optional<std::vector<std::uint8_t>> Secp256k1PublicKey(const SecureBytes& secret,
                                                            bool compressed) {
  secp256k1_pubkey key;
  // The length is checked first because libsecp256k1 reads exactly 32 bytes. The call itself
  // refuses zero and values not below the group order.
  if (secret.size() != 32 ||
      secp256k1_ec_pubkey_create(signing::SigningContext(), &key, secret.data()) != 1) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(compressed ? 33 : 65);
  // In and out parameter: the buffer's capacity going in, the length written coming out.
  std::size_t size = out.size();
  secp256k1_ec_pubkey_serialize(signing::SigningContext(), out.data(), &size, &key,
                                compressed ? SECP256K1_EC_COMPRESSED : SECP256K1_EC_UNCOMPRESSED);
  return out;
}

// The last 20 bytes of Keccak-256 over an uncompressed key without its 0x04.
std::array<std::uint8_t, 20> KeccakAddress(const std::vector<std::uint8_t>& uncompressed) {
  const auto hash = Keccak256(std::span(uncompressed).subspan(1));
  std::array<std::uint8_t, 20> out;
  std::copy(hash.end() - 20, hash.end(), out.begin());
  return out;
}

// Changes ASCII letters only, whatever the locale.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The public key of `key` as hexadecimal, or nothing when it does not give
// `address` in its family.
std::optional<std::string> CheckedPublicKey(const signing::RecoveredKey& key,
                                            std::string_view address) {
  switch (key.family) {
    case KeyFamily::kEvm: {
      const auto pub = Secp256k1PublicKey(key.key, false);
      if (!pub) return std::nullopt;
      const auto derived = KeccakAddress(*pub);
      // EVM addresses may carry a checksum in mixed case, so case is ignored: "0xAB…" matches
      // "0xab…".
      if (Lower(address) != "0x" + std::string(HexEncode(derived))) return std::nullopt;
      return std::string(HexEncode(*pub));
    }
    case KeyFamily::kTron: {
      const auto pub = Secp256k1PublicKey(key.key, false);
      if (!pub) return std::nullopt;
      const auto hash = KeccakAddress(*pub);
      // Tron's version byte goes before the 20-byte hash, making 21 bytes under the Base58
      // checksum. Base58 is case-sensitive, so the comparison is exact.
      std::vector<std::uint8_t> payload = {0x41};
      payload.insert(payload.end(), hash.begin(), hash.end());
      if (std::string_view(Base58CheckEncode(payload)) != address) return std::nullopt;
      return std::string(HexEncode(*pub));
    }
    case KeyFamily::kBitcoin:
    case KeyFamily::kBitcoinTestnet: {
      // The wallet's Bitcoin addresses are P2WPKH, which takes compressed keys only.
      if (!key.compressed) return std::nullopt;
      const auto pub = Secp256k1PublicKey(key.key, true);
      if (!pub) return std::nullopt;
      // The witness program is the 20-byte hash of the 33-byte key; the prefix then separates
      // mainnet from testnet.
      const auto program = Ripemd160(Sha256(*pub));
      const char* hrp = key.family == KeyFamily::kBitcoin ? "bc" : "tb";
      if (SegwitAddress(hrp, 0, program) != address) return std::nullopt;
      return std::string(HexEncode(*pub));
    }
    case KeyFamily::kSolana: {
      // A Solana address is the public key itself in Base58, with no hash between.
      const auto pub = signing::ScalarPublicKey(key.key);
      if (!pub || std::string_view(Base58Encode(*pub)) != address) return std::nullopt;
      return std::string(HexEncode(*pub));
    }
  }
  return std::nullopt;
}

}  // namespace

std::variant<std::string, std::string> WatchOnlyJson(std::string_view key_text) {
  auto read_keys = signing::ReadRecoveredKeys(key_text);
  if (const auto* refused = std::get_if<signing::Refused>(&read_keys)) {
    // Both alternatives are std::string, so the index alone tells them apart: 0 is the JSON text,
    // 1 the error.
    return std::variant<std::string, std::string>(std::in_place_index<1>, refused->reason);
  }
  const auto& keys = std::get<signing::RecoveredKeys>(read_keys);

  std::string tip(kSkCsvTip);
  tip.push_back('\n');
  // The closing tip line is not a record, so it is cut off before the CSV pass.
  if (key_text.ends_with(tip)) key_text.remove_suffix(tip.size());
  CsvReader reader(key_text);
  CsvRecord record;
  reader.Read(&record);  // the header, checked by ReadRecoveredKeys
  Json addresses = Json::array();
  // Starts as an object so that a file without Bitcoin records gives {} and not null.
  Json bitcoin = Json::object();
  // Counting starts after the header, so an error naming record 1 means the second line of a
  // simple file.
  for (std::size_t n = 1; reader.Read(&record).status == CsvStatus::kRecord; ++n) {
    const std::string wallet(record[0]), chain(record[1]), address(record[2]);
    const auto family = FamilyOf(chain);
    const signing::RecoveredKey* key = family ? keys.Find(*family, address) : nullptr;
    // An unknown chain, a key not found and a failed check all end in the same error below.
    const auto pub = key ? CheckedPublicKey(*key, address) : std::nullopt;
    if (!pub) {
      return std::variant<std::string, std::string>(
          std::in_place_index<1>,
          "第 " + std::to_string(n) + " 条记录：私钥与地址 " + address + " 不符");
    }
    Json entry = {{"wallet", wallet}, {"chain", chain}, {"address", address}, {"publicKey", *pub}};
    // A public key exists only if the family was found, so the dereference holds here.
    if (*family == KeyFamily::kBitcoin || *family == KeyFamily::kBitcoinTestnet) {
      const std::string descriptor = WithDescriptorChecksum("wpkh(" + *pub + ")");
      entry["descriptor"] = descriptor;
      // Timestamp 0: the wallet scans the whole chain, as the coins may be old.
      bitcoin[chain].push_back({{"desc", descriptor}, {"timestamp", 0}, {"label", wallet}});
    }
    addresses.push_back(std::move(entry));
  }
  Json out = {{"addresses", std::move(addresses)}, {"bitcoin", std::move(bitcoin)}};
  return std::variant<std::string, std::string>(std::in_place_index<0>, out.dump(2) + "\n");
}

}  // namespace kestrune::shell
