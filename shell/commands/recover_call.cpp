/*
 * Wraps the chunked recovery in checks on both sides: blank input returns before the core runs,
 * and a success whose data counts zero key records becomes a failure. CountRecoveredKeys turns a
 * successful result into counts and uses up its data.
 */
#include "commands/recover_call.h"

#include <sodium.h>

#include "common/utf8.h"

namespace kestrune::shell {

std::variant<RecoverResult, SecureString> RecoverChecked(
    const CoreBridge& core, std::string_view shard1, std::string_view shard2,
    std::string_view shard3, std::string_view key_file, const RunControl* control) {
  if (IsBlank(shard1) || IsBlank(shard2) || IsBlank(shard3)) {
    return SecureString("所有分片都不能为空");
  }
  if (IsBlank(key_file)) return SecureString("私钥文件内容不能为空");
  auto outcome = RecoverInChunks(core, shard1, shard2, shard3, key_file, ChunkSettings{}, control);
  if (auto* result = std::get_if<RecoverResult>(&outcome); result != nullptr && result->ok) {
    // The reading rules skip records they cannot use without a word; a file of
    // nothing but such records must not pass for a good backup.
    const auto counted = SummarizeKeyFile(result->data);
    // Text that SummarizeKeyFile cannot read gives a cause instead of a summary, so that result
    // stays ok and keeps its data.
    if (const auto* summary = std::get_if<KeyFileSummary>(&counted);
        summary != nullptr && summary->records == 0) {
      // The wipe comes before clear(): afterwards size() is 0 and sodium_memzero would cover
      // nothing.
      sodium_memzero(result->data.data(), result->data.size());
      result->data.clear();
      result->ok = false;
      result->msg.assign(kNoRecoverableRecords);
      if (result->log_msg.empty())
        result->log_msg.assign("no record of the wallet data file was read");
    }
  }
  return outcome;
}

std::variant<KeyFileSummary, std::string> CountRecoveredKeys(RecoverResult& result) {
  auto counted = SummarizeKeyFile(result.data);
  sodium_memzero(result.data.data(), result.data.size());
  result.data.clear();
  return counted;
}

}  // namespace kestrune::shell
