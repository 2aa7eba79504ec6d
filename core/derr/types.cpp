// Errors of the wallet data file and the recovered-key file.
#include "derr/err.h"

namespace kestrune::derr {

Error NewReadCsvErr(std::string_view detail) {
  return PrefixedErr("读取恢复文件失败", "read recover csv error:", detail);
}

Error NewWriteCsvErr(std::string_view detail) {
  return PrefixedErr("导出文件失败", "write recover csv error:", detail);
}

}  // namespace kestrune::derr
