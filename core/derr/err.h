// The core's error record and error values.
//
// Err carries a Chinese user message (Msg) and an English diagnostic (LogMsg).
// An error value (Error) is either an Err or a lower layer's error (the CSV
// reader, arithmetic, encoders) that may wrap further error values.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/secure.h"

namespace kestrune::derr {

// Shown wherever a failure carries no message of its own.
inline constexpr std::string_view kGenericFailureMsg = "恢复失败，请检测助记词或恢复文件是否正确";

// Error texts may quote a part of a secret (an unknown mnemonic word), so
// Err and Error wipe their texts when they die.
struct Err {
  std::string Msg;
  std::string LogMsg;

  ~Err() {
    WipeString(Msg);
    WipeString(LogMsg);
  }

  // Returns the JSON text {"msg":…,"log_msg":…} with the envelope's escaping.
  std::string Error() const;
};

class Error {
 public:
  // An error value that is the Err itself. err must not be null.
  explicit Error(std::shared_ptr<const Err> err);
  Error(const Error&) = default;
  Error(Error&&) noexcept = default;
  Error& operator=(const Error&) = default;
  Error& operator=(Error&&) noexcept = default;
  ~Error() { WipeString(text_); }
  // A lower layer's error with the given text, optionally wrapping another.
  static Error Lower(std::string text, std::optional<Error> wraps = std::nullopt);

  // Returns the first Err in the chain (this value, then what it wraps,
  // outermost first), or null when the chain holds none.
  const Err* FirstErr() const;
  // Returns the text of this value: Err::Error() for an Err, else its text.
  std::string Text() const;

 private:
  Error() = default;
  std::shared_ptr<const Err> err_;
  std::string text_;
  std::shared_ptr<const Error> wraps_;
};

// Returns a new error value holding an Err with the two texts.
Error MakeErr(std::string msg, std::string log_msg);

// Returns a new error value holding an Err with msg and prefix + detail as
// its diagnostic.
Error PrefixedErr(std::string_view msg, std::string_view prefix, std::string_view detail);

// Returns PrefixedErr with the generic failure message.
Error GenericErr(std::string_view prefix, std::string_view detail);

// Returns a new Err: with an Err in err's chain, its Msg and
// context + ": " + its LogMsg; otherwise the generic message and
// context + ": " + err's text.
Error Wrap(const Error& err, std::string_view context);

// One constructor per failure kind. `detail` is the lower layer's text or the
// offending value, appended directly (no space) to the fixed prefix.
// Wallet data file and recovered-key file.
Error NewReadCsvErr(std::string_view detail);
Error NewWriteCsvErr(std::string_view detail);
// Mnemonics and party identifiers.
Error ErrBip39Mnemonic(std::string_view detail);
Error ErrGenNewPartyIdKey(std::string_view detail);
// Share combination and group keys.
Error ErrReConstruct(std::string_view detail);
Error NewEcdsaPrivateKeyError(std::string_view detail);
Error NewEcPointError(std::string_view detail);
Error NewEddsaPrivateKeyError(std::string_view detail);
// Derivation paths. ErrNew's LogMsg is the detail itself.
Error ErrNew(std::string_view log_msg);
Error ErrDerivationPath(std::string_view detail);
// Chain keys and address checks.
Error ErrNewEcdsaKey();
Error ErrAddressNotMatch();
Error ErrGetBtcAddress(std::string_view detail);
Error ErrGetEdwardKey(std::string_view detail);
// Recovery pipeline.
Error ErrUnsupportedChainID(std::string_view chain);

}  // namespace kestrune::derr
