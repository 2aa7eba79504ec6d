/*
 * Carries texts into the core's C functions and brings the answers back as shell values. Recover
 * copies its arguments into NUL-terminated strings, calls through api_, moves the returned buffer
 * into a SecureString and parses that as an envelope; a fault on the way comes back as the
 * variant's error text. Version takes the same buffer path but does not parse.
 */
#include "bridge/core_bridge.h"

#include <sodium.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bridge/envelope.h"
#include "common/utf8.h"
#include "kestrune_core.h"

namespace kestrune::shell {
namespace {

constexpr std::string_view kNulCause = "nul byte found in provided data at position: ";

// Takes over a buffer the core returned: copies the bytes up to the first NUL
// as text (ill-formed UTF-8 becomes U+FFFD), then wipes and frees the buffer.
SecureString TakeCoreText(char* buffer) {
  const std::size_t n = std::strlen(buffer);
  SecureString text = Utf8Lossy(std::string_view(buffer, n));
  // The wipe uses the length measured earlier and has to come before free, after which the buffer
  // may not be touched.
  sodium_memzero(buffer, n);
  std::free(buffer);
  return text;
}

}  // namespace

CoreApi LinkedCoreApi() { return CoreApi{&::Recover, &::Version}; }

std::variant<RecoverResult, SecureString> CoreBridge::Recover(std::string_view shard1,
                                                              std::string_view shard2,
                                                              std::string_view shard3,
                                                              std::string_view csv) const {
  struct Arg {
    std::string_view text;
    const char* error_prefix;
  };
  const std::array<Arg, 4> args{{{shard1, "转换助记词1失败: "},
                                 {shard2, "转换助记词2失败: "},
                                 {shard3, "转换助记词3失败: "},
                                 {csv, "转换CSV文件失败: "}}};
  // Own NUL-terminated copies, wiped when this call returns on any path.
  std::array<SecureString, 4> c_strings;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A C string ends at its first NUL, so the core would see a shortened text. The reported
    // position is a zero-based byte offset: a NUL right after "ab" gives 2.
    const auto nul = args[i].text.find('\0');
    if (nul != std::string_view::npos) {
      return SecureString(std::string(args[i].error_prefix) + std::string(kNulCause) +
                          std::to_string(nul));
    }
    c_strings[i].assign(args[i].text);
  }

  char* answer = api_.recover(c_strings[0].c_str(), c_strings[1].c_str(), c_strings[2].c_str(),
                              c_strings[3].c_str());
  // Must come before TakeCoreText, whose strlen needs a real buffer.
  if (answer == nullptr) return SecureString("恢复私钥失败：返回空指针");
  const SecureString response = TakeCoreText(answer);

  auto parsed = ParseEnvelope(response);
  if (auto* fault = std::get_if<SecureString>(&parsed)) {
    SecureString error("解析恢复结果失败: ");
    error.append(*fault);
    error.append("，原始响应: ");
    error.append(response);
    return error;
  }
  return std::move(std::get<RecoverResult>(parsed));
}

SecureString CoreBridge::Version() const {
  char* answer = api_.version();
  if (answer == nullptr) return SecureString();
  return TakeCoreText(answer);
}

}  // namespace kestrune::shell
