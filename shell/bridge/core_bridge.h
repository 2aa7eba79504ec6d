// The shell's only contact with the recovery core: converts texts for the
// core's C interface and turns its answers into shell values.
#pragma once

#include <string_view>
#include <variant>

#include "bridge/recover_result.h"
#include "common/secure.h"

namespace kestrune::shell {

// The two C functions of the core. Tests put doubles here.
struct CoreApi {
  char* (*recover)(const char* shard1, const char* shard2, const char* shard3, const char* csv);
  char* (*version)();
};

// Returns the core functions linked into the executable.
CoreApi LinkedCoreApi();

class CoreBridge {
 public:
  // `api` must hold two non-null function pointers.
  explicit CoreBridge(CoreApi api) : api_(api) {}

  // Hands the three mnemonics and the wallet data file text, unchanged, to the
  // core and returns its parsed envelope (whatever its ok), or a bridge error
  // text: a NUL byte in an argument (the first such argument is reported and
  // the core is not called), a null answer, or an answer that is not a valid
  // envelope.
  std::variant<RecoverResult, SecureString> Recover(std::string_view shard1,
                                                    std::string_view shard2,
                                                    std::string_view shard3,
                                                    std::string_view csv) const;

  // Returns the core's version text, or the empty text when the core gives none.
  SecureString Version() const;

 private:
  CoreApi api_;
};

}  // namespace kestrune::shell
