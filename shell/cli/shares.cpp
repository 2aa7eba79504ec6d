/*
 * Wraps SplitShareLines for the terminal: three mnemonics are moved through untouched, and any
 * other line count becomes an error line that names it.
 */
#include "cli/shares.h"

#include "common/share_lines.h"

namespace kestrune::cli {

std::variant<std::array<SecureString, 3>, std::string> SplitShares(std::string_view text) {
  auto split = SplitShareLines(text);
  if (const auto* lines = std::get_if<std::size_t>(&split)) {
    return "助记词文件必须正好有 3 行，每行一个助记词（现有 " + std::to_string(*lines) + " 行）";
  }
  return std::get<std::array<SecureString, 3>>(std::move(split));
}

}  // namespace kestrune::cli
