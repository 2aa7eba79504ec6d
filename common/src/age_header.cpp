/*
 * Reads and writes the text header in front of an age payload. ParseHeader consumes the file line
 * by line through TakeLine, decodes stanzas until the MAC line and leaves the remainder as
 * payload. It returns the MAC beside the text it covers without comparing the two. HeaderMacInput
 * writes the same layout from stanzas, up to the same three dashes.
 */
#include "common/age_header.h"

#include <sodium.h>

namespace kestrune::age {
namespace {

constexpr std::size_t kColumns = 64;
constexpr std::size_t kMacBytes = 32;

// Takes the line at the front of `rest` (without its line feed) and moves
// `rest` past it; nullopt when no line feed is left.
std::optional<std::string_view> TakeLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return line;
}

// An argument: one or more printable ASCII characters, no space.
bool IsArgument(std::string_view word) {
  if (word.empty()) return false;
  for (const char c : word) {
    // Where char is signed, bytes from 0x80 up are negative and fail the first test; elsewhere
    // they fail the second.
    if (c < 33 || c > 126) return false;
  }
  return true;
}

std::vector<std::string> SplitSpaces(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (true) {
    const std::size_t space = text.find(' ', start);
    // Spaces are not merged: two in a row give an empty word, which IsArgument then refuses. With
    // no space left the count is huge and substr stops at the end.
    words.emplace_back(text.substr(start, space - start));
    if (space == std::string_view::npos) return words;
    start = space + 1;
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  // 43 characters give 43 * 3 / 4 + 1 = 33, enough for 32 bytes; the extra one keeps the buffer
  // non-empty for empty text.
  std::vector<std::uint8_t> bytes(text.size() * 3 / 4 + 1);
  std::size_t size = 0;
  const char* end = nullptr;
  // Given an end pointer, libsodium stops at a foreign character without failing, so end must be
  // compared too.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, &end,
                        sodium_base64_VARIANT_ORIGINAL_NO_PADDING) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  bytes.resize(size);
  // Only the one canonical spelling of the bytes is taken.
  if (EncodeBase64(bytes) != text) return std::nullopt;
  return bytes;
}

std::string EncodeBase64(std::span<const std::uint8_t> bytes) {
  std::string text(
      sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL_NO_PADDING), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::optional<Header> ParseHeader(std::string_view file) {
  std::string_view rest = file;
  const auto version = TakeLine(rest);
  if (!version || *version != kVersionLine) return std::nullopt;
  Header header;
  while (true) {
    const auto line = TakeLine(rest);
    if (!line) return std::nullopt;
    if (line->starts_with("---")) {
      if (!line->starts_with("--- ")) return std::nullopt;
      const std::string_view mac_text = line->substr(4);
      auto mac = DecodeBase64(mac_text);
      if (!mac || mac->size() != kMacBytes) return std::nullopt;
      header.mac = std::move(*mac);
      // The line still points into file, so its offset is exact; the + 3 takes in the dashes but
      // not the space after them.
      header.mac_input = file.substr(0, static_cast<std::size_t>(line->data() - file.data()) + 3);
      header.payload = rest;
      break;
    }
    if (!line->starts_with("-> ")) return std::nullopt;
    std::vector<std::string> words = SplitSpaces(line->substr(3));
    for (const std::string& word : words) {
      if (!IsArgument(word)) return std::nullopt;
    }
    Stanza stanza{words.front(), {words.begin() + 1, words.end()}, {}};
    // The body: full 64-column lines, ended by one shorter line (maybe empty).
    std::string body_text;
    while (true) {
      const auto body_line = TakeLine(rest);
      if (!body_line || body_line->size() > kColumns) return std::nullopt;
      body_text += *body_line;
      // 48 bytes encode to exactly 64 characters, so such a body needs an empty line after it.
      if (body_line->size() < kColumns) break;
    }
    auto body = DecodeBase64(body_text);
    if (!body) return std::nullopt;
    stanza.body = std::move(*body);
    header.stanzas.push_back(std::move(stanza));
  }
  if (header.stanzas.empty()) return std::nullopt;
  return header;
}

std::string HeaderMacInput(std::span<const Stanza> stanzas) {
  std::string text(kVersionLine);
  text += '\n';
  for (const Stanza& stanza : stanzas) {
    text += "-> " + stanza.type;
    for (const std::string& arg : stanza.args) text += " " + arg;
    text += '\n';
    const std::string body = EncodeBase64(stanza.body);
    // Mirrors the reading loop: 64 characters give a full line and an empty one, an empty body
    // just an empty line.
    for (std::size_t at = 0;; at += kColumns) {
      text += body.substr(at, kColumns);
      text += '\n';
      if (body.size() - at < kColumns) break;
    }
  }
  text += "---";
  return text;
}

}  // namespace kestrune::age
