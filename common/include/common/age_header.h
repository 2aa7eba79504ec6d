// The age v1 header: the version line, the recipient stanzas, and the MAC
// line, parsed strictly (canonical base64, exact line shapes), and written.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune::age {

inline constexpr std::string_view kVersionLine = "age-encryption.org/v1";

// One recipient stanza: "-> TYPE ARG..." and its base64 body.
struct Stanza {
  std::string type;
  std::vector<std::string> args;
  std::vector<std::uint8_t> body;
};

struct Header {
  std::vector<Stanza> stanzas;
  // The header bytes the MAC covers: through the "---" of the MAC line.
  std::string_view mac_input;
  std::vector<std::uint8_t> mac;  // 32 bytes
  // Everything after the header line feed: the payload.
  std::string_view payload;
};

// Decodes canonical unpadded standard base64, or returns nullopt (padding, a
// character outside the alphabet, nonzero unused bits).
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

// Encodes `bytes` as unpadded standard base64.
std::string EncodeBase64(std::span<const std::uint8_t> bytes);

// Parses the header at the start of `file`. Returns nullopt for any header
// that is not well formed: another version line, a stanza without a type, an
// empty argument or one outside printable ASCII, a body line longer than 64
// columns or a body not ended by a short line, a missing or malformed MAC
// line, a carriage return anywhere. The views point into `file`.
std::optional<Header> ParseHeader(std::string_view file);

// Writes the header text of `stanzas` through "---" (the MAC input); the
// caller appends " ", the base64 MAC and a line feed.
std::string HeaderMacInput(std::span<const Stanza> stanzas);

}  // namespace kestrune::age
