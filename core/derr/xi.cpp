// Errors of the share combination and the group public keys.
#include "derr/err.h"

namespace kestrune::derr {

namespace {
Error Generic(std::string_view prefix, std::string_view detail) {
  std::string log(prefix);
  log += detail;
  return MakeErr(std::string(kGenericFailureMsg), std::move(log));
}
}  // namespace

Error ErrReConstruct(std::string_view d) { return Generic("merge sk error:", d); }
Error NewEcdsaPrivateKeyError(std::string_view d) {
  return Generic("new ecdsa private key error:", d);
}
Error NewEcPointError(std::string_view d) { return Generic("new ec point error:", d); }
Error NewEddsaPrivateKeyError(std::string_view d) {
  return Generic("new eddsa private key error:", d);
}

}  // namespace kestrune::derr
