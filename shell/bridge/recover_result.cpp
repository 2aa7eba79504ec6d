#include "bridge/recover_result.h"

#include "bridge/json_write.h"

namespace kestrune::shell {

SecureString RecoverResultJson(const RecoverResult& result) {
  SecureString out;
  out.reserve(result.data.size() + result.msg.size() + result.log_msg.size() + 48);
  out.append(result.ok ? R"({"ok":true,"data":)" : R"({"ok":false,"data":)");
  AppendJsonString(result.data, out);
  out.append(R"(,"msg":)");
  AppendJsonString(result.msg, out);
  out.append(R"(,"log_msg":)");
  AppendJsonString(result.log_msg, out);
  out.push_back('}');
  return out;
}

}  // namespace kestrune::shell
