// Errors of the share combination and the group public keys.
#include "derr/err.h"

namespace kestrune::derr {

Error ErrReConstruct(std::string_view d) { return GenericErr("merge sk error:", d); }
Error NewEcdsaPrivateKeyError(std::string_view d) {
  return GenericErr("new ecdsa private key error:", d);
}
Error NewEcPointError(std::string_view d) { return GenericErr("new ec point error:", d); }
Error NewEddsaPrivateKeyError(std::string_view d) {
  return GenericErr("new eddsa private key error:", d);
}

}  // namespace kestrune::derr
