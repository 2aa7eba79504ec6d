#include "bridge/envelope.h"

#include <utility>

#include "bridge/envelope_sax_reader.h"
#include "bridge/sound_envelope_reader.h"

namespace kestrune::shell {

std::variant<RecoverResult, SecureString> ParseEnvelope(std::string_view text) {
  // The JSON library skips a leading byte order mark, which is not JSON white
  // space; refuse it here.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {
    return SecureString("unexpected byte order mark at line 1, column 1");
  }
  if (auto sound = ReadSoundEnvelope(text)) return std::move(*sound);
  // Only a faulty envelope gets here: the library reads it again to name the
  // fault (or reads one the fast path refuses but JSON allows).
  return ReadEnvelopeSax(text);
}

}  // namespace kestrune::shell
