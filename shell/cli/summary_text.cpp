/*
 * Joins the entries of SummaryCounts into text, keeping their order and labels, so a change to
 * that list shows up here by itself.
 */
#include "cli/summary_text.h"

#include <string>

namespace kestrune::cli {

std::string SummaryText(const shell::KeyFileSummary& s) {
  std::string out;
  for (const shell::SummaryCount& c : shell::SummaryCounts(s)) {
    out += c.label;
    out += ": ";
    out += std::to_string(c.count);
    out += '\n';
  }
  return out;
}

}  // namespace kestrune::cli
