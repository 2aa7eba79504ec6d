// Known answers of the shared hashes: each is a thin call into a library, so
// one published vector per hash shows the right function and padding is
// wired in (Keccak-256, not SHA3-256, whose empty-text digest differs).
#include <gtest/gtest.h>

#include <string_view>

#include "common/hex.h"
#include "common/keccak256.h"
#include "common/ripemd160.h"
#include "common/sha256.h"

namespace kestrune {
namespace {

std::span<const std::uint8_t> Str(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(HashTest, KnownAnswers) {
  EXPECT_EQ(HexEncode(Keccak256(Str(""))),
            "c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470");
  EXPECT_EQ(HexEncode(Keccak256(Str("abc"))),
            "4e03657aea45a94fc7d47ba826c8d667c0d1e6e33a64a036ec44f58fa12d6c45");
  EXPECT_EQ(HexEncode(Ripemd160(Str("abc"))), "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc");
  EXPECT_EQ(HexEncode(Sha256(Str("abc"))),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // FIPS 180-2's two-block message.
  EXPECT_EQ(HexEncode(Sha256(Str("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace kestrune
