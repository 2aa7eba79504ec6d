/*
 * Turns one JSON command message into a CommandMessage in a single forward pass. After the
 * encoding check, a Reader moves one scanner through the text, and Args reads the nested object
 * from inside Message's member callback. Both share the scanner's position, so each callback must
 * consume its member's value.
 */
#include "commands/command_message.h"

#include "bridge/json_scan.h"
#include "common/utf8.h"

namespace kestrune::shell {
namespace {

// A recursive-descent reader over the message text; string values are
// decoded straight into the caller's wiping string.
class Reader {
 public:
  explicit Reader(std::string_view text) : s_(text) {}

  std::optional<CommandMessage> Message() {
    CommandMessage out;
    bool have_name = false;
    const bool read = s_.Object([&](const SecureString& key) {
      if (key == "cmd" && s_.Peek() == '"') {
        SecureString name;
        if (!s_.String(name)) return false;
        out.name.assign(name.data(), name.size());
        have_name = true;
        return true;
      }
      // A later non-string cmd cancels an earlier name: {"cmd":"a","cmd":1} is refused.
      if (key == "cmd") {
        have_name = false;
        return s_.Skip(1);
      }
      if (key == "args") {
        // Cleared first, so a repeated args replaces the earlier members, even when its value is
        // no object.
        out.args.clear();
        return s_.Peek() == '{' ? Args(out.args) : s_.Skip(1);
      }
      return s_.Skip(1);
    });
    if (!read) return std::nullopt;
    s_.SkipSpace();
    if (!s_.AtEnd() || !have_name) return std::nullopt;
    return out;
  }

 private:
  // The "args" object: each member is kept, in order.
  bool Args(std::vector<CommandArg>& args) {
    return s_.Object([&](const SecureString& key) {
      CommandArg arg;
      arg.key.assign(key.data(), key.size());
      if (s_.Peek() == '"') {
        arg.is_string = true;
        if (!s_.String(arg.text)) return false;
      } else {
        arg.is_true = s_.Peek() == 't';  // a valid value starting with t is true
        // These values sit one object deeper than those Message skips, hence 2, not 1.
        if (!s_.Skip(2)) return false;
      }
      args.push_back(std::move(arg));
      return true;
    });
  }

  JsonScanner s_;
};

}  // namespace

std::optional<CommandMessage> ReadCommandMessage(std::string_view message) {
  if (!IsValidUtf8(message)) return std::nullopt;
  return Reader(message).Message();
}

// The result points into `message.args`, so it must not outlive or span changes to that vector.
const CommandArg* FindArg(const CommandMessage& message, std::string_view key) {
  const CommandArg* found = nullptr;
  for (const CommandArg& arg : message.args) {
    if (arg.key == key) found = &arg;
  }
  return found;
}

}  // namespace kestrune::shell
