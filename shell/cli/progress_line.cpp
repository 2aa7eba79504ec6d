#include "cli/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace kestrune::cli {

std::string WithThousands(std::size_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string ProgressText(std::size_t done, std::size_t total) {
  return "已完成 " + WithThousands(done) + " / " + WithThousands(total) + " 条记录";
}

ProgressLine::ProgressLine() : terminal_(::isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine() {
  if (!terminal_ || width_ == 0) return;
  // Carriage returns and spaces only: any terminal, even a dumb one.
  std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
  std::fflush(stderr);
}

void ProgressLine::Show(std::size_t done, std::size_t total) {
  if (!terminal_) return;
  const std::string text = ProgressText(done, total);
  // Counts only grow, so each line covers the one before; the padding is for
  // safety. Byte counts are at least the display width.
  const std::size_t pad = width_ > text.size() ? width_ - text.size() : 0;
  width_ = std::max(width_, text.size());
  std::fprintf(stderr, "\r%s%s", text.c_str(), std::string(pad, ' ').c_str());
  std::fflush(stderr);
}

}  // namespace kestrune::cli
