// The recovered-key file's fixed texts, shared by the core that writes the
// file and the shell that counts what it holds.
#pragma once

#include <string_view>

namespace kestrune {

// The one field of the recovered-key file's closing tip line.
inline constexpr std::string_view kSkCsvTip =
    "提示：大部分钱包不支持直接导入Solana的私钥，可以使用Kestrune开发的钱包导入";

}  // namespace kestrune
