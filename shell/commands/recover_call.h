// The recovery as the window's recover command runs it, shared by every
// command that recovers and by the terminal tool.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "bridge/core_bridge.h"
#include "common/secure.h"
#include "runner/chunked_recover.h"
#include "summary/key_file_summary.h"

namespace kestrune::shell {

// The failure message of a recovery that the core reports as a success but
// that holds no key record: the wallet data file had no record the core reads.
inline constexpr std::string_view kNoRecoverableRecords = "钱包数据文件中没有可恢复的记录";

// Refuses blank texts (White_Space only or empty; the shares are tested
// before the wallet data file), then hands the four texts, untrimmed, to the
// core through `core`, in chunks on a pool of threads (RecoverInChunks: the
// same bytes as one call of the core). `control`, when not null, gets the
// progress and can stop the run, which then returns kRunCancelled. Returns the core's
// RecoverResult, whatever its ok, or the error text: "所有分片都不能为空", "私钥文件内容不能为空"
// or a bridge error. A successful result whose data is a recovered-key file with no key record is
// turned into a failure: ok false, data wiped and emptied, msg kNoRecoverableRecords, the core's
// log_msg kept, or where it is empty "no record of the wallet data file was read".
std::variant<RecoverResult, SecureString> RecoverChecked(
    const CoreBridge& core, std::string_view shard1, std::string_view shard2,
    std::string_view shard3, std::string_view key_file, const RunControl* control = nullptr);

// Counts the recovered-key file text of a successful `result` (SummarizeKeyFile),
// then wipes and empties result.data whatever the outcome. Returns the
// counts, or the cause when the text is no recovered-key file.
std::variant<KeyFileSummary, std::string> CountRecoveredKeys(RecoverResult& result);

}  // namespace kestrune::shell
