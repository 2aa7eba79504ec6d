#include "bridge/recover_result.h"

#include "common/json_string.h"

namespace kestrune::shell {

SecureString RecoverResultJson(const RecoverResult& result) {
  SecureString out;
  out.reserve(result.data.size() + result.msg.size() + result.log_msg.size() + 48);
  out.append(result.ok ? R"({"ok":true,"data":)" : R"({"ok":false,"data":)");
  AppendJsonString(out, result.data, JsonEscapes::kRequired);
  out.append(R"(,"msg":)");
  AppendJsonString(out, result.msg, JsonEscapes::kRequired);
  out.append(R"(,"log_msg":)");
  AppendJsonString(out, result.log_msg, JsonEscapes::kRequired);
  out.push_back('}');
  return out;
}

}  // namespace kestrune::shell
