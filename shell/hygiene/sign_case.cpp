/*
 * Turns four JSON fixture files into the input of a signing run and later checks that run's
 * output. MakeSignCase goes through the EVM, Tron, Bitcoin and Solana fixtures in turn: AddKey
 * extends the key file and the list of secrets, and AddLine extends the batch and the expected
 * results. CheckSigned then walks the output and the expected results in step, so the output must
 * keep the batch's line order.
 */
#include "hygiene/sign_case.h"

#include <sodium.h>

#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/base58.h"
#include "common/hex.h"
#include "common/testing/hygiene_cases.h"
#include "common/testing/seed_scalar.h"

namespace kestrune::hygiene {

namespace {

using Json = nlohmann::ordered_json;

Json ReadVectors(const std::filesystem::path& path) {
  std::string text = ReadFile(path);
  Json parsed = Json::parse(text);
  // Parsing copies the values out, so the file's raw text can be wiped before the return.
  WipeString(text);
  return parsed;
}

// Adds one key: its row in the key file, and its text and raw bytes to watch.
void AddKey(SignCase& c, const std::string& chain, const std::string& address,
            const std::string& text, const SecureBytes& raw) {
  c.keyFile.append("hygiene," + chain + "," + address + ",");
  c.keyFile.append(text);
  c.keyFile.push_back('\n');
  c.secrets.push_back(Secret{chain + " " + address + " key text", text, true});
  // Built from a range, not a C string, so a zero byte inside the key does not cut it short.
  c.secrets.push_back(
      Secret{chain + " " + address + " key", std::string(raw.begin(), raw.end()), false});
}

// The raw key of a 64-digit hexadecimal text.
SecureBytes HexKey(const std::string& text) {
  auto raw = HexDecode<SecureBytes>(text);
  if (!raw || raw->size() != 32) throw std::runtime_error("a fixture key is not 32 bytes");
  return std::move(*raw);
}

// The recovered-key file's Solana key for a web3.js seed: the RFC 8032
// scalar, reduced mod ℓ, big-endian.
SecureBytes SolanaScalar(const std::string& seedHex) {
  return kestrune::testing::ScalarOfSeed(HexKey(seedHex));
}

// Batch and wants grow together, so wants[i] describes line i of the batch. dump() without an
// indent escapes line ends inside strings, which keeps each object on one line.
void AddLine(SignCase& c, const Json& line, std::string member, std::string value) {
  c.batch += line.dump();
  c.batch.push_back('\n');
  c.wants.push_back({std::move(member), std::move(value)});
}

}  // namespace

SignCase MakeSignCase(const std::filesystem::path& dir) {
  SignCase c;
  c.keyFile = "Wallet,Chain,Address,Sk\n";

  const Json evm = ReadVectors(dir / "evm_vectors.json");
  for (const Json& v : evm["cases"]) {
    // Drops the two-character prefix: a 66-character key leaves the 64 digits that HexKey needs,
    // and the key file gets the bare digits too.
    const std::string text = v["key"].get<std::string>().substr(2);
    AddKey(c, v["chain"], v["from"], text, HexKey(text));
    AddLine(c, Json{{"chain", v["chain"]}, {"from", v["from"]}, {"tx", v["unsigned"]}}, "signed",
            v["signed"]);
  }

  const Json tron = ReadVectors(dir / "tron_vectors.json");
  for (const Json& v : tron["vectors"]) {
    const std::string text = v["key"];
    AddKey(c, "tron", v["owner"], text, HexKey(text));
    AddLine(c, Json{{"chain", "tron"}, {"tx", v["tx"]}}, "signature", v["signature"]);
  }

  const Json btc = ReadVectors(dir / "btc_vectors.json");
  for (const Json& k : btc["keys"]) {
    const std::string text = k["wif"];
    auto raw = Base58Decode(text);
    if (!raw || raw->size() < 33) throw std::runtime_error("a fixture WIF does not decode");
    // Byte 0 is the network version and bytes 1 to 32 are the key, hence the minimum of 33 above;
    // whatever follows is ignored.
    AddKey(c, k["chain"], k["address"], text, SecureBytes(raw->begin() + 1, raw->begin() + 33));
  }
  for (const Json& v : btc["cases"]) {
    // A PSBT left for another signer gives no transaction to compare.
    if (v["tx"].get<std::string>().empty()) continue;
    AddLine(c, Json{{"chain", v["chain"]}, {"psbt", v["psbt"]}}, "tx", v["tx"]);
  }

  const Json solana = ReadVectors(dir / "solana_vectors.json");
  const SecureBytes scalar = SolanaScalar(solana["ourSeed"]);
  const SecureString text = Base58Encode(scalar);
  AddKey(c, "solana", solana["ourAddress"], std::string(text.begin(), text.end()), scalar);
  for (const Json& v : solana["cases"]) {
    // The empty value makes CheckSigned accept any string here.
    AddLine(c, Json{{"chain", "solana"}, {"message", v["message"]}}, "transaction", "");
  }
  return c;
}

std::string CheckSigned(const SignCase& c, std::string_view signed_lines) {
  std::size_t line = 0;
  while (!signed_lines.empty()) {
    const std::size_t end = signed_lines.find('\n');
    // Without this return, end + 1 would wrap to 0 and remove_prefix would take nothing off.
    if (end == std::string_view::npos) return "the output's last line has no line end";
    // Keeps the index into wants below in range.
    if (line == c.wants.size()) return "more lines out than in";
    const Json object = Json::parse(signed_lines.substr(0, end), nullptr, false);
    // Counted up here, so the messages below number lines from 1.
    const SignCase::Want& want = c.wants[line++];
    signed_lines.remove_prefix(end + 1);
    if (!object.is_object()) return "line " + std::to_string(line) + " is no JSON object";
    // Tron's signature sits in the transaction object, as an array of one.
    const Json* holder = want.member == "signature" ? &object["tx"] : &object;
    const auto it = holder->find(want.member);
    if (it == holder->end()) return "line " + std::to_string(line) + " lacks " + want.member;
    // ["ab"] is compared as "ab"; an array of two stays an array and fails the string test.
    const Json& got = it->is_array() && it->size() == 1 ? (*it)[0] : *it;
    if (!got.is_string() || (!want.value.empty() && got.get<std::string>() != want.value)) {
      return "line " + std::to_string(line) + ": " + want.member + " is not the fixture's";
    }
  }
  // Empty output skips the loop and passes only if nothing was wanted.
  return line == c.wants.size() ? "" : "fewer lines out than in";
}

}  // namespace kestrune::hygiene
