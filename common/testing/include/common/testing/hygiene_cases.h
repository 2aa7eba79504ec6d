// Fixture cases of the hygiene drivers (the core's and the shell's), read
// whole into memory before the core runs, so that the checks can tell the
// driver's own file reading from the core's work.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "common/secure.h"

namespace kestrune::hygiene {

struct Case {
  std::string name;                    // the case folder's name
  std::array<SecureString, 3> shares;  // the three mnemonic lines
  std::string wallet;                  // the wallet data file text
  std::string expected;                // the expected envelope text
  std::string logMsgPrefix;            // set: only this much of log_msg must match
  bool failureOnly = false;            // set: any failure envelope is right
};

// Returns the case in dir (shares.txt, wallet.csv, expected-envelope.json and,
// when present, case.json; shares.txt split by SplitShareLines). Throws
// std::runtime_error when a file is missing or shares.txt does not hold
// three lines.
Case ReadCase(const std::filesystem::path& dir);

// Returns failing variants of a successful case: its wallet with one more
// record at the end that fails after every other key was made (an address
// that does not match, an unsupported chain tag, a hardened index on the
// Ed25519 curve). They take the failure paths with the case's known secrets
// in memory.
std::vector<Case> FailingVariants(const Case& c);

// Returns the text of a whole file. Throws std::runtime_error when it cannot
// be read.
std::string ReadFile(const std::filesystem::path& path);

// Returns an empty text when env is the envelope the case expects (for a
// failing variant: the failure of a record), else a short reason that quotes nothing of either
// envelope. env: Recover's answer.
std::string CheckEnvelope(const Case& c, const char* env);

// Wipes every text of c.
void WipeCase(Case& c);

}  // namespace kestrune::hygiene
