// Benchmark wallets: wallet data file texts over every chain tag whose
// addresses are made by the core itself (its group keys, derivation and
// chain dispatch), so that every record recovers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "test_mnemonics.h"

namespace kestrune::bench {

// The curve work of one curve's records: the number of child steps of each
// record's path, one entry per record (each record also needs one key).
struct CurveWork {
  std::vector<std::uint8_t> stepsPerRecord;
  std::size_t steps() const;
};

struct BenchWallet {
  std::string text;  // the wallet data file
  std::size_t records = 0;
  CurveWork secp;  // evm…, tron…, btc--1, btc--3 records
  CurveWork ed;    // solana… records
};

// Returns a wallet data file of `records` records under the group keys of
// the three mnemonics: chain tags, networks, chain ids (small and up to
// 32 bytes, some signed), one to three indices (decimal or hex literals) and
// labels (some needing quotes) drawn from a generator seeded with seed, so
// the same arguments give the same text.
BenchWallet MakeWallet(const TestMnemonics& mnemonics, std::size_t records, std::uint64_t seed);

// Returns a wallet data file under the group keys of the three mnemonics
// with perTag records for each chain tag the generator knows, in the order
// of that list: label "practice <tag>", path "<network>/<chain id>/<n>" for
// n = 0 … perTag − 1 (the chain id the tag names; network "testnet3" for the
// test networks' tags), so that a person reading it sees plain paths and
// each tag has addresses of its own. Same arguments, same text.
std::string MakeWalletOverEveryTag(const TestMnemonics& mnemonics, std::size_t perTag);

}  // namespace kestrune::bench
