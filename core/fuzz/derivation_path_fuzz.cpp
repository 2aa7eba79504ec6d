// Fuzzes the derivation path parser and, for short index lists, the child
// key walk below a fixed group public key on both curves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "init.h"
#include "manager/child_offsets.h"
#include "manager/curve.h"
#include "manager/derivation_path.h"

namespace {

using kestrune::manager::Curve;
using kestrune::manager::CurvePoint;
using kestrune::manager::Scalar;

// A test wallet's group public keys (public test data).
CurvePoint GroupKey(Curve curve, const char* x, const char* y) {
  auto p = kestrune::manager::NewECPoint(curve, Scalar(x, 16), Scalar(y, 16));
  if (!p) std::abort();
  return *p;
}

const CurvePoint& SecpKey() {
  static const CurvePoint p =
      GroupKey(Curve::Secp256k1, "04ca1087389f664e2a181a4284512055dae9fd90530b62d307bf97acde72efb4",
               "ea6a2b27a0524027f8f8dfe1f82b1e5dc8e454ea3cae641b97170f8e03212a59");
  return p;
}

const CurvePoint& EdKey() {
  static const CurvePoint p = GroupKey(
      Curve::Edwards25519, "0c445c053dca2b90413a9e114a4977f902cb996a05352455cc0ecaf8eccad21b",
      "150d78b078cc933743305a69b0c8ea69e3b81173c7a22807dfc9e54972662c04");
  return p;
}

// The walk costs a few curve operations per index; longer lists only repeat
// the step, so they are parsed but not walked.
constexpr std::size_t kMaxWalked = 4;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kestrune::InitCore();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  const auto parsed = kestrune::manager::parsePath(path);
  if (!parsed) return 0;
  const auto& p = parsed.value();
  if ((p.network != "main" && p.network != "testnet3") || p.indices.empty()) std::abort();
  if (p.indices.size() > kMaxWalked) return 0;
  for (const CurvePoint* key : {&SecpKey(), &EdKey()}) {
    const auto delta = kestrune::manager::getKeyDerivationDelta(*key, path);
    // A parsed path fails only in a step (hardened index); the offset is
    // reduced below the curve's order.
    if (delta && (sgn(delta.value()) < 0 || delta.value() >= CurveOrder(key->curve))) {
      std::abort();
    }
  }
  return 0;
}
