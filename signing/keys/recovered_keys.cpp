#include "keys/recovered_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "common/base58.h"
#include "common/chain_tag.h"
#include "common/csv_reader.h"
#include "common/hex.h"
#include "common/key_file.h"
#include "common/sha256.h"

namespace kestrune::signing {

namespace {

constexpr std::array<std::string_view, 4> kHeader = {"Wallet", "Chain", "Address", "Sk"};

std::optional<KeyFamily> FamilyOf(std::string_view chain) {
  constexpr ChainTags tags;
  // The core's dispatch order: a tag is tested as the core tests it.
  if (tags.IsSolana(chain)) return KeyFamily::kSolana;
  if (tags.IsEvm(chain)) return KeyFamily::kEvm;
  if (tags.IsTron(chain)) return KeyFamily::kTron;
  if (tags.IsBtcMainNet(chain)) return KeyFamily::kBitcoin;
  if (tags.IsBtcTestNet3(chain)) return KeyFamily::kBitcoinTestnet;
  return std::nullopt;
}

// The index key: the family's number, then the address (EVM in lower case).
std::string IndexKey(KeyFamily family, std::string_view address) {
  std::string key(1, static_cast<char>('0' + static_cast<int>(family)));
  key += address;
  if (family == KeyFamily::kEvm) {
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  return key;
}

// Decodes a WIF: version byte, 32-byte key, 0x01 when compressed, and the
// first 4 bytes of the double SHA-256 of what comes before.
bool DecodeWif(std::string_view text, std::uint8_t version, RecoveredKey& out) {
  const auto raw = Base58Decode(text);
  if (!raw || (raw->size() != 37 && raw->size() != 38) || (*raw)[0] != version) return false;
  const std::size_t body = raw->size() - 4;
  if (body == 34 && (*raw)[33] != 0x01) return false;
  auto once = Sha256(std::span(raw->data(), body));
  auto twice = Sha256(once);
  const bool sound = std::equal(twice.begin(), twice.begin() + 4, raw->data() + body);
  Wipe(once.data(), once.size());
  Wipe(twice.data(), twice.size());
  if (!sound) return false;
  out.key.assign(raw->begin() + 1, raw->begin() + 33);
  out.compressed = body == 34;
  return true;
}

bool DecodeKey(std::string_view text, RecoveredKey& out) {
  switch (out.family) {
    case KeyFamily::kEvm:
    case KeyFamily::kTron: {
      if (text.size() != 64) return false;
      auto key = HexDecode<SecureBytes>(text);
      if (!key) return false;
      out.key = std::move(*key);
      return true;
    }
    case KeyFamily::kBitcoin:
      return DecodeWif(text, 0x80, out);
    case KeyFamily::kBitcoinTestnet:
      return DecodeWif(text, 0xef, out);
    case KeyFamily::kSolana: {
      auto key = Base58Decode(text);
      if (!key || key->size() != 32) return false;
      out.key = std::move(*key);
      return true;
    }
  }
  return false;
}

Refused AtRecord(std::size_t record, const std::string& what) {
  return Refused{"恢复的私钥文件第 " + std::to_string(record) + " 条记录：" + what};
}

}  // namespace

const RecoveredKey* RecoveredKeys::Find(KeyFamily family, std::string_view address) const {
  const auto it = index_.find(IndexKey(family, address));
  return it == index_.end() ? nullptr : &keys_[it->second];
}

Outcome<RecoveredKeys> ReadRecoveredKeys(std::string_view text) {
  // The closing tip line is the only one with a single field: set it aside.
  std::string tip(kSkCsvTip);
  tip.push_back('\n');
  if (text.ends_with(tip)) text.remove_suffix(tip.size());

  CsvReader reader(text);
  CsvRecord record;
  CsvRead read = reader.Read(&record);
  bool header = read.status == CsvStatus::kRecord && record.size() == kHeader.size();
  for (std::size_t i = 0; header && i < kHeader.size(); ++i) header = record[i] == kHeader[i];
  if (!header) return Refused{"不是恢复的私钥文件：缺少表头 Wallet,Chain,Address,Sk"};

  RecoveredKeys keys;
  for (std::size_t n = 1;; ++n) {
    read = reader.Read(&record);
    if (read.status == CsvStatus::kEnd) break;
    if (read.status == CsvStatus::kError) return Refused{"恢复的私钥文件无法读取：" + read.error};
    const auto family = FamilyOf(record[1]);
    if (!family) return AtRecord(n, "未知的链标签");
    RecoveredKey key;
    key.family = *family;
    key.address = std::string(record[2]);
    if (!DecodeKey(record[3], key)) return AtRecord(n, "私钥格式无效");
    const std::string index = IndexKey(key.family, key.address);
    const auto it = keys.index_.find(index);
    if (it != keys.index_.end()) {
      // The same address twice (one wallet listed in two places) is fine;
      // two different keys for one address are not.
      if (keys.keys_[it->second].key != key.key) return AtRecord(n, "同一地址有两个不同的私钥");
      continue;
    }
    keys.index_.emplace(index, keys.keys_.size());
    keys.keys_.push_back(std::move(key));
  }
  return keys;
}

}  // namespace kestrune::signing
