#include "wallet_gen.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "crypto/base58.h"
#include "crypto/ed25519.h"
#include "crypto/hash.h"
#include "crypto/secp256k1.h"
#include "manager/derivation_path.h"
#include "manager/re_construct.h"
#include "manager/sk.h"
#include "manager/xi.h"

namespace kestrune::bench {

namespace {

using manager::CurvePoint;
using manager::Scalar;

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
  std::uint64_t below(std::uint64_t n) { return next() % n; }

 private:
  std::uint64_t s_;
};

struct GroupKey {
  Scalar secret;
  CurvePoint publicKey;
};

struct GroupKeys {
  GroupKey secp, ed;
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "core_bench: %s\n", what);
  std::exit(2);
}

GroupKeys MakeGroupKeys(const TestMnemonics& mnemonics) {
  const auto views = mnemonics.views();
  auto xis = manager::mnemonicsToXis(views);
  if (!xis) Fail("the test mnemonics give no shares");
  auto secpSecret = manager::reConstruct(xis.value(), manager::Curve::Secp256k1);
  const auto eddXis = manager::genEddXis(xis.value());
  auto edSecret = manager::reConstruct(eddXis, manager::Curve::Edwards25519);
  if (!secpSecret || !edSecret) Fail("the test shares do not combine");
  auto secpPk = manager::xiToEcdsaPkEcPoint(secpSecret.value());
  auto edPk = manager::xiToEddsaPkEcPoint(edSecret.value());
  if (!secpPk || !edPk) Fail("the group secrets give no public keys");
  return {{secpSecret.value(), secpPk.value()}, {edSecret.value(), edPk.value()}};
}

std::string Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

// The public key columns are read by no step of the recovery; they hold the
// group public keys in the usual text forms so the records have their real
// size.
std::string PublicKeyColumns(const GroupKeys& keys) {
  const auto secp = manager::newExtendedKey(keys.secp.publicKey, {});
  std::array<std::uint8_t, 33> compressed;
  compressed[0] = static_cast<std::uint8_t>(0x02 | (secp.xy[63] & 1));
  std::copy(secp.xy.begin(), secp.xy.begin() + 32, compressed.begin() + 1);
  const auto ed = manager::newExtendedKey(keys.ed.publicKey, {});
  return Hex(compressed) + "," + Hex(ed.enc);
}

// Appends field, quoted when it holds "," or a quotation mark.
void AppendField(std::string& out, std::string_view field) {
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

// Returns the address of a record: the core's derivation gives the address
// secret, the core's builders the address text.
std::string AddressOf(const GroupKey& group, std::string_view chain, const std::string& path) {
  auto secret = manager::updateXiByDerivationPath(group.secret, group.publicKey, path);
  if (!secret) Fail("a generated path does not derive");
  const SecureBytes key = manager::BigIntTo32Bytes(secret.value());
  const std::span<const std::uint8_t, 32> key32(key.data(), 32);
  if (chain.starts_with("solana")) {
    const auto pub = crypto::ed25519::BaseMul(key32);
    if (!pub) Fail("an address secret is zero");
    const SecureString text = crypto::Base58Encode(*pub);
    return std::string(text.begin(), text.end());
  }
  const auto pub = crypto::secp256k1::BaseMul(key32);
  if (!pub) Fail("an address secret is zero");
  if (chain.starts_with("evm")) {
    const auto h = crypto::Keccak256(*pub);
    return manager::eip55Address(std::span(h).last<20>());
  }
  if (chain.starts_with("tron")) return manager::getBase58AddressFromPublicKey(*pub);
  auto btc = manager::getBtcP2WPKHAddress(
      *pub, chain == "btc--1" ? manager::kBtcMainNet : manager::kBtcTestNet3);
  if (!btc) Fail("no Bitcoin address");
  return btc.value();
}

constexpr std::array<std::string_view, 9> kChainTags = {"evm",    "evm-bsc",   "evm-polygon",
                                                        "tron",   "tron-nile", "btc--1",
                                                        "btc--3", "solana",    "solana-devnet"};

}  // namespace

std::size_t CurveWork::steps() const {
  std::size_t n = 0;
  for (std::uint8_t s : stepsPerRecord) n += s;
  return n;
}

BenchWallet MakeWallet(const TestMnemonics& mnemonics, std::size_t records, std::uint64_t seed) {
  const GroupKeys keys = MakeGroupKeys(mnemonics);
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
    out.text += pkColumns;
    out.text += ',';
    out.text += chain;
    out.text += ',';
    out.text += AddressOf(ed ? keys.ed : keys.secp, chain, path);
    out.text += ',';
    AppendField(out.text, path);
    out.text += '\n';
  }
  return out;
}

}  // namespace kestrune::bench
