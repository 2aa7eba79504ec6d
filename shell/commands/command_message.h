// The page's command message, {"cmd": name, "args": object}, read by a
// streaming reader that keeps every argument text in wiping memory: the
// arguments may hold mnemonics, the wallet data file or recovered keys.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/secure.h"

namespace kestrune::shell {

// One member of the message's "args" object.
struct CommandArg {
  std::string key;
  bool is_string = false;  // false: a number, object, array, boolean or null
  SecureString text;       // the decoded value when is_string, else empty
  bool is_true = false;    // the value is the literal true
};

struct CommandMessage {
  std::string name;              // the "cmd" member
  std::vector<CommandArg> args;  // empty when "args" is absent or not an object
};

// Reads `message`, which must be one JSON object with a string member "cmd"
// (other members are skipped; of repeated members the last counts). Returns
// nothing for anything else: malformed JSON, invalid UTF-8, a lone escaped
// surrogate, or values nested more than 256 levels deep. Keeps no copy of
// any text outside the result; every buffer it used is wiped.
std::optional<CommandMessage> ReadCommandMessage(std::string_view message);

// Returns the argument named `key` (the last one of that name), or nullptr.
const CommandArg* FindArg(const CommandMessage& message, std::string_view key);

}  // namespace kestrune::shell
