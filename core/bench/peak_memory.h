// Peak resident memory of one Recover, measured in a fresh process so that
// nothing the benchmark did before (the timed runs, the wallet generator)
// counts towards it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace kestrune::bench {

// The argument that starts this program as the measuring child.
inline constexpr std::string_view kPeakChildFlag = "--peak-child";

// Memory in bytes, as PeakResidentBytes (common/testing/peak_memory.h)
// reads it in the child.
struct PeakFigures {
  std::size_t peakBytes = 0;    // the child's resident high-water mark, whole process
  std::size_t beforeBytes = 0;  // the same just before Recover (libraries and input text)
  std::size_t envelopeBytes = 0;
  bool ok = false;  // Recover returned a success envelope
};

// Starts this program again as the child (kPeakChildFlag), hands it the
// wallet text through a pipe and returns what it reports, or nothing when
// the child could not be run or reported nothing readable.
std::optional<PeakFigures> MeasurePeakInChild(std::string_view walletText);

// The child's side: reads exactly textBytes bytes of wallet text from
// standard input, runs one Recover on them with the test mnemonics, and
// writes the figures (numbers only) to standard output. Returns the exit
// status.
int RunPeakChild(std::size_t textBytes);

}  // namespace kestrune::bench
