// Helpers for tests that read the committed test data (core/testdata):
// fixture files, JSON corpora and their base64 texts, fixture mnemonics.
#pragma once

#include <sodium.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <variant>

#include "common/secure.h"
#include "common/share_lines.h"

namespace kestrune::testing {

inline std::filesystem::path TestDataDir() { return KESTRUNE_TESTDATA_DIR; }

// Returns the bytes of a file under the test data folder. rel: a path
// relative to that folder. Throws std::runtime_error when it cannot be read.
inline std::string ReadTestFile(const std::filesystem::path& rel) {
  std::ifstream in(TestDataDir() / rel, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open test data " + rel.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Returns a JSON file under the test data folder, parsed.
inline nlohmann::json ReadTestJson(const std::filesystem::path& rel) {
  return nlohmann::json::parse(ReadTestFile(rel));
}

// Returns the bytes of standard base64 text (with padding). Throws
// std::runtime_error on any other character.
inline std::string Base64Decode(const std::string& in) {
  std::string out(in.size() / 4 * 3 + 3, '\0');
  std::size_t size = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), in.data(),
                        in.size(), nullptr, &size, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("bad base64");
  }
  out.resize(size);
  return out;
}

// Returns the three mnemonic lines of a shares file under the test data
// folder (rel, e.g. "fixtures/public-1/shares.txt"), split as the terminal
// tool splits its --shares file. Throws std::runtime_error when the file
// cannot be read or does not hold three lines; the message names the file,
// never its content.
inline std::array<SecureString, 3> ReadTestShares(const std::filesystem::path& rel) {
  std::string text = ReadTestFile(rel);
  auto split = SplitShareLines(text);
  WipeString(text);
  if (std::holds_alternative<std::size_t>(split)) {
    throw std::runtime_error("test data " + rel.string() + " does not hold three lines");
  }
  return std::get<std::array<SecureString, 3>>(std::move(split));
}

}  // namespace kestrune::testing
