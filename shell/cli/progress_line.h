// The recovery's progress on one line of standard error, rewritten in place.
#pragma once

#include <cstddef>
#include <string>

namespace kestrune::cli {

// Returns n with a comma between each group of three digits ("45,000").
std::string WithThousands(std::size_t n);

// Returns "已完成 N / M 条记录" with both counts grouped by WithThousands.
std::string ProgressText(std::size_t done, std::size_t total);

// Shows the count on standard error when it is a terminal; otherwise does
// nothing at all.
class ProgressLine {
 public:
  ProgressLine();
  // Erases the line, so what follows starts on a clean one.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Rewrites the line with ProgressText(done, total).
  void Show(std::size_t done, std::size_t total);

 private:
  bool terminal_;
  std::size_t width_ = 0;  // bytes of the longest line shown, for erasing it
};

}  // namespace kestrune::cli
