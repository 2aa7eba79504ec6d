// Helpers for tests that read the committed test data.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace kestrune::testing {

inline std::filesystem::path TestDataDir() { return KESTRUNE_TESTDATA_DIR; }

// Returns the bytes of a file under the test data folder.
inline std::string ReadTestFile(const std::filesystem::path& rel) {
  std::ifstream in(TestDataDir() / rel, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open test data " + rel.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline nlohmann::json ReadTestJson(const std::filesystem::path& rel) {
  return nlohmann::json::parse(ReadTestFile(rel));
}

// Decodes standard base64 (with padding).
inline std::string Base64Decode(const std::string& in) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned buf = 0;
  int bits = 0;
  for (char c : in) {
    if (c == '=') break;
    const auto pos = kAlphabet.find(c);
    if (pos == std::string::npos) throw std::runtime_error("bad base64");
    buf = (buf << 6) | static_cast<unsigned>(pos);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((buf >> bits) & 0xFF));
    }
  }
  return out;
}

// Splits the three mnemonic lines of a fixture's shares.txt (line feeds only).
inline std::vector<std::string> SplitShares(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace kestrune::testing
