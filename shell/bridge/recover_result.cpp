/*
 * Writes the record as JSON straight into a wiping string.
 */
#include "bridge/recover_result.h"

#include "common/json_object.h"

namespace kestrune::shell {

SecureString RecoverResultJson(const RecoverResult& result) {
  SecureString out;
  // Names and punctuation take 44 bytes when ok is false; only escapes can outgrow the 48.
  out.reserve(result.data.size() + result.msg.size() + result.log_msg.size() + 48);
  JsonObjectWriter object(out);
  object.Bool("ok", result.ok)
      .String("data", result.data)
      .String("msg", result.msg)
      .String("log_msg", result.log_msg);
  object.Close();
  return out;
}

}  // namespace kestrune::shell
