// Derivation paths of hostile size: a chain id with very many digits and
// index lists longer than any walk.
#include <gtest/gtest.h>

#include <string>

#include "manager/child_offsets.h"
#include "manager/curve.h"
#include "manager/derivation_path.h"

namespace kestrune::manager {
namespace {

const std::string kFillError =
    "DerivationPath error:fill chain id error "
    "{\"msg\":\"恢复失败，请检测助记词或恢复文件是否正确\",\"log_msg\":\"party.fillBytes "
    "buffer too small\"}";

// "" for success, else the LogMsg.
std::string Outcome(const Result<DerivationPath>& r) {
  return r ? "" : r.error().FirstErr()->LogMsg;
}

// n comma-separated copies of literal.
std::string List(std::size_t n, const std::string& literal) {
  std::string s = literal;
  for (std::size_t i = 1; i < n; ++i) s += "," + literal;
  return s;
}

TEST(PathLimitsTest, ChainIdDigitsAfterLeadingZeros) {
  const std::string max = Scalar((Scalar(1) << 256) - 1).get_str();  // 78 digits
  const std::string tooBig = Scalar(Scalar(1) << 256).get_str();     // 78 digits too
  ASSERT_EQ(max.size(), 78u);
  const std::string zeros(100000, '0');
  struct Case {
    std::string chainId, outcome;
  };
  const Case kCases[] = {
      {zeros + max, ""},
      {"-" + zeros + max, ""},
      {zeros, ""},
      {zeros + tooBig, kFillError},
      {"1" + std::string(78, '0'), kFillError},       // 79 digits
      {"+" + std::string(1000000, '9'), kFillError},  // refused before any arithmetic
      {zeros + "x", "DerivationPath error:invalid chain id"},
  };
  for (const Case& c : kCases) {
    const auto r = parsePath("main/" + c.chainId + "/0");
    EXPECT_EQ(Outcome(r), c.outcome) << c.chainId.substr(c.chainId.size() - 20);
  }
  const auto r = parsePath("main/" + zeros + max + "/0");
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().chainCode, [] {
    ChainCode ff;
    ff.fill(0xFF);
    return ff;
  }());
}

TEST(PathLimitsTest, LongIndexListsKeepWhatAWalkReaches) {
  // Every literal is still checked, however far down the list.
  EXPECT_EQ(Outcome(parsePath("main/1/" + List(100000, "0") + ",08")),
            "DerivationPath error:invalid int path");
  const auto r = parsePath("main/1/" + List(100000, "7"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().indices, std::vector<std::uint32_t>(kKeptIndices, 7));

  // The step after the 255th judges its index first, then the depth; later
  // indices are never reached.
  const CurvePoint g =
      *NewECPoint(Curve::Secp256k1,
                  Scalar("79BE667EF9DCBBAC55A06295CE870B07029BFCDB2DCE28D959F2815B16F81798", 16),
                  Scalar("483ADA7726A3C4655DA4FBFC0E1108A8FD17B448A68554199C47D08FFB10D4B8", 16));
  const std::string walked = "main/1/" + List(255, "0");
  const std::pair<std::string, std::string> kCases[] = {
      {walked + ",2147483648," + List(1000, "0"),
       "DerivationPath error:the index must be non-hardened"},
      {walked + ",0," + List(1000, "2147483648"),
       "DerivationPath error:cannot derive key beyond max depth"},
  };
  for (const auto& [path, want] : kCases) {
    const auto delta = getKeyDerivationDelta(g, path);
    ASSERT_FALSE(delta);
    EXPECT_EQ(delta.error().FirstErr()->LogMsg, want);
  }
}

}  // namespace
}  // namespace kestrune::manager
