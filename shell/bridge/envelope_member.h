// The top-level members of the result envelope that the shell reads, for
// both of its envelope readers.
#pragma once

#include <string_view>

#include "bridge/recover_result.h"
#include "common/secure.h"

namespace kestrune::shell {

enum class EnvelopeMember { kOk, kData, kMsg, kLogMsg, kOther };

// The keys every envelope holds.
inline constexpr const char* kRequiredEnvelopeKeys[] = {"ok", "data", "msg"};

// Returns the member that a top-level key names.
constexpr EnvelopeMember EnvelopeMemberOf(std::string_view key) {
  if (key == "ok") return EnvelopeMember::kOk;
  if (key == "data") return EnvelopeMember::kData;
  if (key == "msg") return EnvelopeMember::kMsg;
  if (key == "log_msg") return EnvelopeMember::kLogMsg;
  return EnvelopeMember::kOther;
}

// Returns the key of a member, "" for another key.
constexpr const char* EnvelopeKeyOf(EnvelopeMember member) {
  switch (member) {
    case EnvelopeMember::kOk:
      return "ok";
    case EnvelopeMember::kData:
      return "data";
    case EnvelopeMember::kMsg:
      return "msg";
    case EnvelopeMember::kLogMsg:
      return "log_msg";
    case EnvelopeMember::kOther:
      break;
  }
  return "";
}

// Returns the field of `result` that a string member fills, or null for ok
// and other keys.
inline SecureString* EnvelopeTextField(RecoverResult& result, EnvelopeMember member) {
  switch (member) {
    case EnvelopeMember::kData:
      return &result.data;
    case EnvelopeMember::kMsg:
      return &result.msg;
    case EnvelopeMember::kLogMsg:
      return &result.log_msg;
    case EnvelopeMember::kOk:
    case EnvelopeMember::kOther:
      break;
  }
  return nullptr;
}

}  // namespace kestrune::shell
