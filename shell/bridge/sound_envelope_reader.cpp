/*
 * Drives JsonScanner over an envelope, sorts each value by its key, and gives up at the first
 * fault.
 */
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
  const bool read = s.Object([&](const SecureString& key) {
    const std::string name(key.data(), key.size());
    // Keys are compared after decoding, so an escaped spelling of the same name is also a
    // duplicate.
    if (!seen.insert(name).second) return false;
    const EnvelopeMember member = EnvelopeMemberOf(name);
    if (member == EnvelopeMember::kOk) {
      // Skip would take a value of any kind, so the first byte must promise a boolean; Skip then
      // checks the whole word.
      if (s.Peek() != 't' && s.Peek() != 'f') return false;
      result.ok = s.Peek() == 't';
      return s.Skip(1);
    }
    if (SecureString* target = EnvelopeTextField(result, member)) {
      return s.Peek() == '"' && s.String(*target);
    }
    // The envelope itself is level 1, so a member's value is at level 2.
    return s.Skip(2);
  });
  if (!read) return std::nullopt;
  s.SkipSpace();
  if (!s.AtEnd()) return std::nullopt;
  for (const char* key : kRequiredEnvelopeKeys) {
    if (seen.count(key) == 0) return std::nullopt;
  }
  return result;
}

}  // namespace kestrune::shell
