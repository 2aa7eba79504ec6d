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
    s_.SkipSpace();
    if (!s_.Eat('{')) return std::nullopt;
    s_.SkipSpace();
    if (!s_.Eat('}')) {
      for (;;) {
        SecureString key;
        s_.SkipSpace();
        if (!s_.String(key)) return std::nullopt;
        s_.SkipSpace();
        if (!s_.Eat(':')) return std::nullopt;
        s_.SkipSpace();
        if (key == "cmd" && s_.Peek() == '"') {
          SecureString name;
          if (!s_.String(name)) return std::nullopt;
          out.name.assign(name.data(), name.size());
          have_name = true;
        } else if (key == "cmd") {
          have_name = false;
          if (!s_.Skip(1)) return std::nullopt;
        } else if (key == "args") {
          out.args.clear();
          if (s_.Peek() == '{') {
            if (!Args(out.args)) return std::nullopt;
          } else if (!s_.Skip(1)) {
            return std::nullopt;
          }
        } else if (!s_.Skip(1)) {
          return std::nullopt;
        }
        s_.SkipSpace();
        if (s_.Eat('}')) break;
        if (!s_.Eat(',')) return std::nullopt;
      }
    }
    s_.SkipSpace();
    if (!s_.AtEnd() || !have_name) return std::nullopt;
    return out;
  }

 private:
  // The "args" object: each member is kept, in order.
  bool Args(std::vector<CommandArg>& args) {
    s_.Eat('{');
    s_.SkipSpace();
    if (s_.Eat('}')) return true;
    for (;;) {
      CommandArg arg;
      SecureString key;
      s_.SkipSpace();
      if (!s_.String(key)) return false;
      arg.key.assign(key.data(), key.size());
      s_.SkipSpace();
      if (!s_.Eat(':')) return false;
      s_.SkipSpace();
      if (s_.Peek() == '"') {
        arg.is_string = true;
        if (!s_.String(arg.text)) return false;
      } else {
        arg.is_true = s_.Peek() == 't';  // a valid value starting with t is true
        if (!s_.Skip(2)) return false;
      }
      args.push_back(std::move(arg));
      s_.SkipSpace();
      if (s_.Eat('}')) return true;
      if (!s_.Eat(',')) return false;
    }
  }

  JsonScanner s_;
};

}  // namespace

std::optional<CommandMessage> ReadCommandMessage(std::string_view message) {
  if (!IsValidUtf8(message)) return std::nullopt;
  return Reader(message).Message();
}

const CommandArg* FindArg(const CommandMessage& message, std::string_view key) {
  const CommandArg* found = nullptr;
  for (const CommandArg& arg : message.args) {
    if (arg.key == key) found = &arg;
  }
  return found;
}

}  // namespace kestrune::shell
