// The recovery as the window's recover command runs it, shared by every
// command that recovers and by the terminal tool.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "bridge/core_bridge.h"
#include "common/secure.h"
#include "summary/key_file_summary.h"

namespace kestrune::shell {

// Refuses blank texts (White_Space only or empty; the shares are tested
// before the wallet data file), then hands the four texts, untrimmed, to the
// core through `core`. Returns the core's RecoverResult, whatever its ok, or
// the error text: "所有分片都不能为空", "私钥文件内容不能为空" or a bridge error.
std::variant<RecoverResult, SecureString> RecoverChecked(const CoreBridge& core,
                                                         std::string_view shard1,
                                                         std::string_view shard2,
                                                         std::string_view shard3,
                                                         std::string_view key_file);

// Counts the recovered-key file text of a successful `result` (SummarizeKeyFile),
// then wipes and empties result.data whatever the outcome. Returns the
// counts, or the cause when the text is no recovered-key file.
std::variant<KeyFileSummary, std::string> CountRecoveredKeys(RecoverResult& result);

}  // namespace kestrune::shell
