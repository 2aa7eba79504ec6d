// The signing case of the shell's hygiene driver: a recovered-key file with
// keys of every family the signing layer signs for (EVM, Tron, Bitcoin on
// both networks, Solana) and a batch of lines for each, both made from the
// signing layer's own fixtures (signing/tests/data), with the keys listed
// as secrets to watch: each key's text as the file holds it and its 32 raw
// bytes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/secure.h"
#include "common/testing/fixture_secrets.h"

namespace kestrune::hygiene {

struct SignCase {
  SecureString keyFile;  // the recovered-key file text
  std::string batch;     // the unsigned lines, JSON Lines
  // Per line of batch, in order: the member the signed line must carry and
  // the exact value the fixture's outside library gave it, or an empty
  // value where only its presence is known (Solana: our own nonces).
  struct Want {
    std::string member, value;
  };
  std::vector<Want> wants;
  std::vector<Secret> secrets;  // every key, as text and as raw bytes
};

// Returns the case made from the fixture files in `dir` (evm_vectors.json,
// tron_vectors.json, btc_vectors.json, solana_vectors.json). Throws
// std::runtime_error when a file is missing or a key does not decode.
SignCase MakeSignCase(const std::filesystem::path& dir);

// Returns an empty text when `signed_lines` (the signing's output) holds one
// line per line of the batch, each with its wanted member and value; else a
// short reason that quotes nothing of the output.
std::string CheckSigned(const SignCase& c, std::string_view signed_lines);

}  // namespace kestrune::hygiene
