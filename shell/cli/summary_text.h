// The counts of a recovered-key file as the terminal tool prints them.
#pragma once

#include <string>

#include "summary/key_file_summary.h"

namespace kestrune::cli {

// Returns one line per count, with the labels the window shows, each line
// ended by a line feed.
std::string SummaryText(const shell::KeyFileSummary& summary);

}  // namespace kestrune::cli
