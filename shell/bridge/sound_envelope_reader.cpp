#include "bridge/sound_envelope_reader.h"

#include <set>
#include <string>

#include "bridge/envelope_member.h"
#include "bridge/json_scan.h"

namespace kestrune::shell {

std::optional<RecoverResult> ReadSoundEnvelope(std::string_view text) {
  JsonScanner s(text);
  RecoverResult result;
  std::set<std::string> seen;
  s.SkipSpace();
  if (!s.Eat('{')) return std::nullopt;
  s.SkipSpace();
  if (!s.Eat('}')) {
    for (;;) {
      SecureString key;
      s.SkipSpace();
      if (!s.String(key)) return std::nullopt;
      s.SkipSpace();
      if (!s.Eat(':')) return std::nullopt;
      s.SkipSpace();
      const std::string name(key.data(), key.size());
      if (!seen.insert(name).second) return std::nullopt;
      const EnvelopeMember member = EnvelopeMemberOf(name);
      if (member == EnvelopeMember::kOk) {
        if (s.Peek() != 't' && s.Peek() != 'f') return std::nullopt;
        result.ok = s.Peek() == 't';
        if (!s.Skip(1)) return std::nullopt;
      } else if (SecureString* target = EnvelopeTextField(result, member)) {
        if (s.Peek() != '"' || !s.String(*target)) return std::nullopt;
      } else if (!s.Skip(2)) {
        return std::nullopt;
      }
      s.SkipSpace();
      if (s.Eat('}')) break;
      if (!s.Eat(',')) return std::nullopt;
    }
  }
  s.SkipSpace();
  if (!s.AtEnd()) return std::nullopt;
  for (const char* key : kRequiredEnvelopeKeys) {
    if (seen.count(key) == 0) return std::nullopt;
  }
  return result;
}

}  // namespace kestrune::shell
