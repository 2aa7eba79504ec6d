/*
 * Generates wallet data files as comma-separated text whose addresses are derived from the test
 * mnemonics' group keys. Both generators make the keys once, reuse one text for the public key
 * columns, and get each row's address from manager::recordAddress for that row's chain tag and
 * path. MakeWallet draws its rows from a seeded generator and notes the child steps of each record
 * by curve, the work CurveFloor measures; MakeWalletOverEveryTag draws nothing and walks the tags
 * in order. A failure ends the process with status 2, so a caller gets no partial wallet.
 */
#include "wallet_gen.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "common/hex.h"
#include "manager/child_offsets.h"
#include "manager/manager.h"

namespace kestrune::bench {

namespace {

// splitmix64: small, fast and fully determined by its seed.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1; n must not be 0. The modulo's bias is negligible for the ranges used here,
  // 2^31 at most.
  std::uint64_t below(std::uint64_t n) { return next() % n; }

 private:
  std::uint64_t s_;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "core_bench: %s\n", what);
  std::exit(2);
}

// The group keys of the test mnemonics, made as Recover makes them.
manager::GroupKeys MakeGroupKeys(const TestMnemonics& mnemonics) {
  const auto views = mnemonics.views();
  auto keys = manager::groupKeys(views);
  if (!keys) Fail("the test mnemonics give no group keys");
  return std::move(keys).value();
}

// The public key columns are read by no step of the recovery; they hold the
// group public keys in the usual text forms so the records have their real
// size.
std::string PublicKeyColumns(const manager::GroupKeys& keys) {
  const auto secp = manager::newExtendedKey(keys.ecdsa.publicKey, {});
  std::array<std::uint8_t, 33> compressed;
  // The prefix carries the parity of y, whose lowest byte is xy[63]: a last byte of 0x07 is odd
  // and gives 0x03, an even one gives 0x02.
  compressed[0] = static_cast<std::uint8_t>(0x02 | (secp.xy[63] & 1));
  std::copy(secp.xy.begin(), secp.xy.begin() + 32, compressed.begin() + 1);
  const auto ed = manager::newExtendedKey(keys.eddsa.publicKey, {});
  return HexEncode(compressed) + "," + HexEncode(ed.enc);
}

// Appends field, quoted when it holds "," or a quotation mark.
void AppendField(std::string& out, std::string_view field) {
  // A path such as main/0/5,7 must be quoted, or its comma would start a new column; inside the
  // quotes a quotation mark is doubled, so a"b becomes "a""b".
  if (field.find_first_of(",\"") == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// About one id in 16 gets a minus and one in 16 a plus. Half the numbers are below 100000; the
// rest come from 1 to 32 random bytes and can run to 78 digits.
std::string ChainIdText(Rng& rng) {
  std::string sign;
  if (const auto s = rng.below(16); s == 0) {
    sign = "-";
  } else if (s == 1) {
    sign = "+";
  }
  if (rng.below(2) == 0) return sign + std::to_string(rng.below(100000));
  std::array<std::uint8_t, 32> bytes;
  const std::size_t n = 1 + rng.below(32);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(rng.next());
  return sign + manager::ScalarFromBytes(std::span(bytes.data(), n)).get_str(10);
}

// Returns count indices joined by commas, such as 12,0x1f,7 for a count of 3. Each is below 2^31,
// the range of non-hardened child indices, and about one in eight is written in hexadecimal.
std::string IndexListText(Rng& rng, std::uint8_t count) {
  std::string out;
  for (std::uint8_t i = 0; i < count; ++i) {
    if (i != 0) out += ',';
    const std::uint64_t index = rng.below(0x80000000ull);
    if (rng.below(8) == 0) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "0x%llx", static_cast<unsigned long long>(index));
      out += hex;
    } else {
      out += std::to_string(index);
    }
  }
  return out;
}

// A tag added here also needs an id in PathChainIdOf, or MakeWalletOverEveryTag stops, and, for a
// test network, a place in IsTestNetwork, or its practice paths start with main.
constexpr std::array<std::string_view, 9> kChainTags = {"evm",    "evm-bsc",   "evm-polygon",
                                                        "tron",   "tron-nile", "btc--1",
                                                        "btc--3", "solana",    "solana-devnet"};

// The chain id each tag names (EVM and Tron networks' own ids, Solana's
// cluster numbers, 0 and 1 for Bitcoin's networks): the chain id of its
// practice paths, so that each tag's records have addresses of their own.
std::string_view PathChainIdOf(std::string_view chain) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kIds = {{
      {"evm", "1"},
      {"evm-bsc", "56"},
      {"evm-polygon", "137"},
      {"tron", "728126428"},
      {"tron-nile", "3448148188"},
      {"btc--1", "0"},
      {"btc--3", "1"},
      {"solana", "101"},
      {"solana-devnet", "103"},
  }};
  for (const auto& [tag, id] : kIds) {
    if (tag == chain) return id;
  }
  Fail("a chain tag without a practice chain id");
}

bool IsTestNetwork(std::string_view chain) {
  return chain == "btc--3" || chain == "tron-nile" || chain == "solana-devnet";
}

}  // namespace

std::size_t CurveWork::steps() const {
  std::size_t n = 0;
  for (std::uint8_t s : stepsPerRecord) n += s;
  return n;
}

BenchWallet MakeWallet(const TestMnemonics& mnemonics, std::size_t records, std::uint64_t seed) {
  const manager::GroupKeys keys = MakeGroupKeys(mnemonics);
  const std::string pkColumns = PublicKeyColumns(keys);
  Rng rng(seed);
  BenchWallet out;
  out.records = records;
  out.text.reserve(64 + records * 260);
  out.text += "Wallet,EcdPk,EddPk,Chain,Address,Path\n";
  for (std::size_t r = 0; r < records; ++r) {
    const std::string_view chain = kChainTags[rng.below(kChainTags.size())];
    const bool ed = chain.starts_with("solana");
    const auto steps = static_cast<std::uint8_t>(1 + rng.below(3));
    const std::string path = std::string(rng.below(2) == 0 ? "main" : "testnet3") + "/" +
                             ChainIdText(rng) + "/" + IndexListText(rng, steps);
    const std::string label =
        (rng.below(16) == 0 ? "ops, treasury " : "wallet ") + std::to_string(rng.below(1000));
    (ed ? out.ed : out.secp).stepsPerRecord.push_back(steps);

    AppendField(out.text, label);
    out.text += ',';
    // pkColumns already holds the comma between its two columns; passing it through AppendField
    // would quote them into one.
    out.text += pkColumns;
    out.text += ',';
    out.text += chain;
    out.text += ',';
    const auto address = manager::recordAddress(keys, chain, path);
    if (!address) Fail("a generated record has no address");
    out.text += address.value();
    out.text += ',';
    AppendField(out.text, path);
    out.text += '\n';
  }
  return out;
}

std::string MakeWalletOverEveryTag(const TestMnemonics& mnemonics, std::size_t perTag) {
  const manager::GroupKeys keys = MakeGroupKeys(mnemonics);
  const std::string pkColumns = PublicKeyColumns(keys);
  std::string text = "Wallet,EcdPk,EddPk,Chain,Address,Path\n";
  for (const std::string_view chain : kChainTags) {
    for (std::size_t n = 0; n < perTag; ++n) {
      // With btc--3 and perTag 2 the paths are testnet3/1/0 and testnet3/1/1. A single index
      // brings no comma, so the path is written unquoted below.
      const std::string path = std::string(IsTestNetwork(chain) ? "testnet3" : "main") + "/" +
                               std::string(PathChainIdOf(chain)) + "/" + std::to_string(n);
      const auto address = manager::recordAddress(keys, chain, path);
      if (!address) Fail("a practice record has no address");
      text.append("practice ").append(chain).append(",").append(pkColumns).append(",");
      text.append(chain).append(",").append(address.value()).append(",").append(path);
      text += '\n';
    }
  }
  return text;
}

}  // namespace kestrune::bench
