#include "derr/envelope.h"

#include <cstdlib>
#include <cstring>

#include "util/json_text.h"

namespace kestrune::derr {

SecureString EnvelopeText(std::string_view data, const std::optional<Error>& err) {
  std::string msg, log_msg;
  if (err) {
    if (const Err* e = err->FirstErr()) {
      msg = e->Msg;
      log_msg = e->LogMsg;
    } else {
      msg = kGenericFailureMsg;
      log_msg = err->Text();
    }
  }
  return EncodeEnvelope(data, log_msg, msg, !err);
}

SecureString EncodeEnvelope(std::string_view data, std::string_view log_msg, std::string_view msg,
                            bool ok) {
  SecureString out;
  out.reserve(data.size() + data.size() / 8 + msg.size() + log_msg.size() + 48);
  out += "{\"data\":";
  AppendJsonString(out, data);
  out += ",\"log_msg\":";
  AppendJsonString(out, log_msg);
  out += ",\"msg\":";
  AppendJsonString(out, msg);
  out += ok ? ",\"ok\":true}" : ",\"ok\":false}";
  return out;
}

char* toCChar(std::string_view text) {
  char* buf = static_cast<char*>(std::malloc(text.size() + 1));
  if (buf == nullptr) std::abort();  // no envelope can be returned
  if (!text.empty()) std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  return buf;
}

char* resultToCChar(std::string_view data, const std::optional<Error>& err) {
  // Encoding two texts and a boolean cannot fail, so the fallback text for a
  // failed encoding is never needed here.
  return toCChar(EnvelopeText(data, err));
}

}  // namespace kestrune::derr
