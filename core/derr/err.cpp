/*
 * Builds error values and reads their texts back. A value holds either a shared, immutable Err or
 * a plain text with an optional link to the error beneath it. The named constructors all end in
 * MakeErr, most of them through PrefixedErr, while Wrap flattens a chain into one new Err.
 */
#include "derr/err.h"

#include "common/json_string.h"

namespace kestrune::derr {

std::string Err::Error() const {
  std::string out = "{\"msg\":";
  AppendJsonString(out, Msg, JsonEscapes::kScriptSafe);
  out += ",\"log_msg\":";
  AppendJsonString(out, LogMsg, JsonEscapes::kScriptSafe);
  out += '}';
  return out;
}

Error::Error(std::shared_ptr<const Err> err) : err_(std::move(err)) {}

Error Error::Lower(std::string text, std::optional<Error> wraps) {
  Error e;
  e.text_ = std::move(text);
  // An Error cannot hold another by value, so the wrapped one moves to the heap, where copies
  // share it.
  if (wraps) e.wraps_ = std::make_shared<const Error>(std::move(*wraps));
  return e;
}

const Err* Error::FirstErr() const {
  for (const Error* e = this; e != nullptr; e = e->wraps_.get()) {
    if (e->err_) return e->err_.get();
  }
  return nullptr;
}

std::string Error::Text() const { return err_ ? err_->Error() : text_; }

Error MakeErr(std::string msg, std::string log_msg) {
  // Err declares a destructor and so has no implicit move: its texts are copied into the shared
  // block, and the temporary wipes its own.
  return Error(std::make_shared<const Err>(Err{std::move(msg), std::move(log_msg)}));
}

Error Wrap(const Error& err, std::string_view context) {
  std::string log(context);
  log += ": ";
  if (const Err* inner = err.FirstErr()) {
    // The user message survives wrapping; context "a" over LogMsg "address not match" gives "a:
    // address not match".
    return MakeErr(inner->Msg, log + inner->LogMsg);
  }
  // Text() gives the outermost text only, so texts wrapped deeper are dropped here.
  return MakeErr(std::string(kGenericFailureMsg), log + err.Text());
}

Error PrefixedErr(std::string_view msg, std::string_view prefix, std::string_view detail) {
  // Sized first, so that no released block holds a part of the detail.
  std::string log;
  log.reserve(prefix.size() + detail.size());
  log.append(prefix).append(detail);
  return MakeErr(std::string(msg), std::move(log));
}

Error GenericErr(std::string_view prefix, std::string_view detail) {
  return PrefixedErr(kGenericFailureMsg, prefix, detail);
}

Error ErrNew(std::string_view log_msg) { return GenericErr("", log_msg); }

Error ErrUnsupportedChainID(std::string_view chain) {
  std::string msg = "不支持链：";
  msg += chain;
  msg += "，请选择检测恢复文件或升级应用";
  std::string log = "unsupported chainID:";
  log += chain;
  return MakeErr(std::move(msg), std::move(log));
}

Error ErrDerivationPath(std::string_view detail) {
  return PrefixedErr("派生路径错误，请检测恢复文件是否正确", "DerivationPath error:", detail);
}

Error ErrNewEcdsaKey() { return GenericErr("new ecdsa key error", ""); }
Error ErrAddressNotMatch() { return GenericErr("address not match", ""); }
Error ErrGetBtcAddress(std::string_view d) { return GenericErr("get btc address error:", d); }
Error ErrGetEdwardKey(std::string_view d) { return GenericErr("get edward key error:", d); }

}  // namespace kestrune::derr
