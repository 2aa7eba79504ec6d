#include "cli/shares.h"

namespace kestrune::cli {

std::variant<std::array<SecureString, 3>, std::string> SplitShares(std::string_view text) {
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
  if (lines != shares.size()) {
    return "助记词文件必须正好有 3 行，每行一个助记词（现有 " + std::to_string(lines) + " 行）";
  }
  return shares;
}

}  // namespace kestrune::cli
