// Errors of the wallet data file and the recovered-key file.
#include "derr/err.h"

namespace kestrune::derr {

Error NewReadCsvErr(std::string_view detail) {
  std::string log = "read recover csv error:";
  log += detail;
  return MakeErr("读取恢复文件失败", std::move(log));
}

Error NewWriteCsvErr(std::string_view detail) {
  std::string log = "write recover csv error:";
  log += detail;
  return MakeErr("导出文件失败", std::move(log));
}

}  // namespace kestrune::derr
