// The terminal tool's command line.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kestrune::cli {

enum class Action { kVerify, kRecover, kDecrypt, kSign, kWatchOnly, kHelp, kVersion };

struct Options {
  Action action = Action::kHelp;
  std::string wallet;                          // WALLET.csv
  std::string in;                              // IN (decrypt), UNSIGNED.jsonl (sign)
  std::string out;                             // OUT (recover, decrypt, sign, watch-only)
  std::optional<std::string> keys;             // --keys RECOVERED.csv[.age] (sign only)
  std::vector<std::string> to;                 // --to ADDRESS, repeatable (sign only)
  bool yes = false;                            // --yes (sign only)
  std::optional<std::string> shares;           // --shares FILE
  std::optional<std::string> passphrase_file;  // --passphrase-file FILE
  bool encrypt = false;                        // --encrypt (recover only)
  bool force = false;                          // --force (all but verify)
  bool allow_online = false;                   // --allow-online
};

// A command line that cannot be run; `what` says why, in one short line.
struct UsageError {
  std::string what;
};

// Reads the arguments after the program name. Options may stand anywhere;
// "--" ends them. --help and --version win over everything else, unknown or
// incomplete options included. Returns the options, or the usage error.
std::variant<Options, UsageError> ParseOptions(const std::vector<std::string>& args);

// The usage text, ending in a line feed.
const char* UsageText();

}  // namespace kestrune::cli
