// Fuzzes the wallet data file reader and, on success, the recovered-key
// file writer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "types/types.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto list = kestrune::types::NewAddressList(text);
  if (list.ok()) {
    auto csv = kestrune::types::ToSkCsv(list.value());
    (void)csv;
  }
  return 0;
}
