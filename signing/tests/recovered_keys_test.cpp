// Keys read from the recovered-key file as the tool saves it: the core's
// own expected output for the public fixture wallet, every family in it.
#include "keys/recovered_keys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "common/csv_reader.h"
#include "common/hex.h"
#include "evm/evm_address.h"

namespace kestrune::signing {
namespace {

// Reads a whole recovered-key file into RecoveredKeys and checks it row by row against a second,
// independent pass with CsvReader. The rows supply the family and address for Find, and the key
// found is compared with the row's own text where that is hex. A second test feeds short broken
// files and checks that the refusal's reason quotes no part of the key.
std::string FixtureKeyFile() {
  std::ifstream in(std::string(KESTRUNE_CORE_FIXTURES_DIR) + "/public-1/expected-recovered.csv");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RecoveredKeysTest, ReadsEveryFamilyOfTheSavedFile) {
  const std::string text = FixtureKeyFile();
  ASSERT_FALSE(text.empty());
  const auto read = ReadRecoveredKeys(text);
  ASSERT_FALSE(IsRefused(read)) << std::get<Refused>(read).reason;
  const RecoveredKeys& keys = std::get<RecoveredKeys>(read);

  // Each EVM row's key gives its address back; the others decode to 32
  // bytes and are found under their address.
  CsvReader reader(text);
  CsvRecord row;
  // The header has to be consumed first, or it would be counted and looked up as a key row.
  reader.Read(&row);  // header
  std::size_t evm = 0, rows = 0;
  // Stops at the end of the file, at a CSV error or at a row without four fields.
  while (reader.Read(&row).status == CsvStatus::kRecord && row.size() == 4) {
    ++rows;
    const std::string chain(row[1]), address(row[2]);
    const KeyFamily family = chain.starts_with("solana") ? KeyFamily::kSolana
                             : chain.starts_with("evm")  ? KeyFamily::kEvm
                             : chain.starts_with("tron") ? KeyFamily::kTron
                             : chain == "btc--1"         ? KeyFamily::kBitcoin
                                                         : KeyFamily::kBitcoinTestnet;
    const RecoveredKey* key = keys.Find(family, address);
    ASSERT_NE(key, nullptr) << address;
    EXPECT_EQ(key->key.size(), 32u);
    if (family == KeyFamily::kEvm) {
      ++evm;
      EXPECT_EQ(EvmAddressText(EvmAddressOfKey(key->key).value()), address);
      std::string lower = address;
      // The cast to unsigned char is needed because std::tolower is undefined for negative values.
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Compares pointers, so both spellings must reach the same stored entry and not two equal
      // ones.
      EXPECT_EQ(keys.Find(KeyFamily::kEvm, lower), key) << "EVM addresses match in any case";
    }
    // Only these two families are checked against the row's text as hex; for the others the
    // 32-byte size is the check.
    if (family == KeyFamily::kEvm || family == KeyFamily::kTron) {
      EXPECT_EQ(HexEncode(key->key), row[3]);
    }
  }
  EXPECT_GE(evm, 5u);
  // A repeated row with the same key is merged, whereas two different keys for one address are
  // refused in the next test.
  EXPECT_LT(keys.size(), rows) << "the fixture's duplicate record is one key";
  // The family is part of the lookup, so an EVM address asked for as Tron finds nothing.
  EXPECT_EQ(keys.Find(KeyFamily::kTron, "0x6747D15b006Bc5468d5B71601fA3Fb4957F1BA3c"), nullptr);
}

TEST(RecoveredKeysTest, RefusesBrokenFilesWithoutNamingTheKey) {
  const std::string header = "Wallet,Chain,Address,Sk\n";
  const std::string evmKey = "d081e577f2e8ca106e632439fcb3a44929fe5e66d590f628a7f77f4283b3fc24";
  const std::string row = "w,evm,0x6747D15b006Bc5468d5B71601fA3Fb4957F1BA3c,";
  const std::string wif = "KwyCP1mJecZ6LUobrJ6JxPb3tNBnghLy6bLsXiDrf843E11RLC2G";
  // Dropping two digits and adding "zz" keeps 64 characters, so that case fails on the digits and
  // not on the length. The WIF used as a Solana key decodes to 38 bytes.
  const std::pair<std::string, const char*> kCases[] = {
      {"", "no header"},
      {"Wallet,Chain,Address,Key\n", "another header"},
      {header + "w,doge,D8x," + evmKey + "\n", "a chain tag no family takes"},
      {header + row + evmKey.substr(1) + "\n", "63 hex digits"},
      {header + row + evmKey.substr(2) + "zz\n", "not hex"},
      {header + "w,btc--1,bc1q," + wif.substr(0, wif.size() - 1) + "H\n", "a broken WIF checksum"},
      {header + "w,btc--3,tb1q," + wif + "\n", "a main network WIF on the test network"},
      {header + "w,solana,So1," + wif + "\n", "a Solana key not of 32 bytes"},
      {header + row + evmKey + "\n" + row + std::string(63, '1') + "2\n", "two keys, one address"},
      {header + "w,evm,\"x\n", "a CSV quoting error"},
  };
  for (const auto& [text, why] : kCases) {
    const auto read = ReadRecoveredKeys(text);
    ASSERT_TRUE(IsRefused(read)) << why;
    const std::string& reason = std::get<Refused>(read).reason;
    // The slice starts at the third character because the shortened keys above lose up to two; it
    // is therefore present in every variant of the key.
    EXPECT_EQ(reason.find(evmKey.substr(2, 20)), std::string::npos) << reason;
    EXPECT_EQ(reason.find(wif.substr(2, 20)), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace kestrune::signing
