#include "commands/recover_call.h"

#include <sodium.h>

#include "common/utf8.h"

namespace kestrune::shell {

std::variant<RecoverResult, SecureString> RecoverChecked(const CoreBridge& core,
                                                         std::string_view shard1,
                                                         std::string_view shard2,
                                                         std::string_view shard3,
                                                         std::string_view key_file) {
  if (IsBlank(shard1) || IsBlank(shard2) || IsBlank(shard3)) {
    return SecureString("所有分片都不能为空");
  }
  if (IsBlank(key_file)) return SecureString("私钥文件内容不能为空");
  return core.Recover(shard1, shard2, shard3, key_file);
}

std::variant<KeyFileSummary, std::string> CountRecoveredKeys(RecoverResult& result) {
  auto counted = SummarizeKeyFile(result.data);
  sodium_memzero(result.data.data(), result.data.size());
  result.data.clear();
  return counted;
}

}  // namespace kestrune::shell
