#include "derr/envelope.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "common/json_string.h"

namespace kestrune::derr {

namespace {

// The two messages of an envelope: empty on success; otherwise those of the
// first Err in the chain, or the generic message and the lower layer's text.
struct Messages {
  std::string msg, log_msg;
  ~Messages() {
    WipeString(msg);
    WipeString(log_msg);
  }
};

Messages MessagesOf(const std::optional<Error>& err) {
  Messages m;
  if (err) {
    if (const Err* e = err->FirstErr()) {
      m.msg = e->Msg;
      m.log_msg = e->LogMsg;
    } else {
      m.msg = kGenericFailureMsg;
      m.log_msg = err->Text();
    }
  }
  return m;
}

template <class Str>
void AppendEnvelope(Str& out, std::string_view data, std::string_view log_msg, std::string_view msg,
                    bool ok) {
  out += "{\"data\":";
  AppendJsonString(out, data, JsonEscapes::kScriptSafe);
  out += ",\"log_msg\":";
  AppendJsonString(out, log_msg, JsonEscapes::kScriptSafe);
  out += ",\"msg\":";
  AppendJsonString(out, msg, JsonEscapes::kScriptSafe);
  out += ok ? ",\"ok\":true}" : ",\"ok\":false}";
}

// Sinks for AppendEnvelope that let the envelope be written straight into
// the caller's malloc'd buffer: one pass counts, the second writes. A large
// envelope then exists once, not also as a wiping copy.
class CountingSink {
 public:
  void push_back(char) { ++size_; }
  void append(std::string_view s) { size_ += s.size(); }
  CountingSink& operator+=(std::string_view s) {
    append(s);
    return *this;
  }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

class BufferSink {
 public:
  explicit BufferSink(char* at) : at_(at) {}
  void push_back(char c) { *at_++ = c; }
  void append(std::string_view s) {
    if (!s.empty()) std::memcpy(at_, s.data(), s.size());
    at_ += s.size();
  }
  BufferSink& operator+=(std::string_view s) {
    append(s);
    return *this;
  }

 private:
  char* at_;
};

char* MallocOrThrow(std::size_t size) {
  char* buf = static_cast<char*>(std::malloc(size));
  if (buf == nullptr) throw std::bad_alloc();
  return buf;
}

}  // namespace

SecureString EnvelopeText(std::string_view data, const std::optional<Error>& err) {
  const Messages m = MessagesOf(err);
  return EncodeEnvelope(data, m.log_msg, m.msg, !err);
}

SecureString EncodeEnvelope(std::string_view data, std::string_view log_msg, std::string_view msg,
                            bool ok) {
  SecureString out;
  out.reserve(data.size() + data.size() / 8 + msg.size() + log_msg.size() + 48);
  AppendEnvelope(out, data, log_msg, msg, ok);
  return out;
}

char* toCChar(std::string_view text) {
  char* buf = MallocOrThrow(text.size() + 1);
  if (!text.empty()) std::memcpy(buf, text.data(), text.size());
  buf[text.size()] = '\0';
  return buf;
}

char* resultToCChar(std::string_view data, const std::optional<Error>& err) {
  // Encoding two texts and a boolean cannot fail, so the fallback text for a
  // failed encoding is never needed here.
  const Messages m = MessagesOf(err);
  CountingSink count;
  AppendEnvelope(count, data, m.log_msg, m.msg, !err);
  char* buf = MallocOrThrow(count.size() + 1);
  BufferSink write(buf);
  AppendEnvelope(write, data, m.log_msg, m.msg, !err);
  buf[count.size()] = '\0';
  return buf;
}

}  // namespace kestrune::derr
