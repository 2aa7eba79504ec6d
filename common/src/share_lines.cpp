/*
 * Splits a text into three share lines, or returns the number of lines found if it differs. One
 * final line feed is ignored, and empty text counts as one line.
 */
#include "common/share_lines.h"

namespace kestrune {

std::variant<std::array<SecureString, 3>, std::size_t> SplitShareLines(std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::array<SecureString, 3> shares;
  std::size_t lines = 0;
  for (;;) {
    const std::size_t lf = text.find('\n');
    if (lines < shares.size()) shares[lines].assign(text.substr(0, lf));
    ++lines;
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  if (lines != shares.size()) return lines;
  return shares;
}

}  // namespace kestrune
