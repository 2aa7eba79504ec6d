// The recovery behind Recover, one batch of records at a time.
#pragma once

#include <span>
#include <string_view>

namespace kestrune {

// Reads the wallet data file text, rebuilds the group keys of the three
// mnemonics (party order) once, recovers the records a batch at a time and
// writes the recovered-key file. Returns the result envelope in a fresh
// malloc'd buffer (resultToCChar): the first failure, or the file. The same
// results as NewAddressList, DoRecover and ToSkCsv in turn; a reading
// failure still comes before any other. Throws std::bad_alloc when memory
// runs out.
char* recoverInBatches(std::span<const std::string_view, 3> mnemonics, std::string_view walletText);

}  // namespace kestrune
