// Base58 and Base58Check on published vectors.
#include "common/base58.h"

#include <gtest/gtest.h>

#include "common/hex.h"

namespace kestrune {
namespace {

// A std::string copy, to compare with the expected literals.
std::string Str(const SecureString& s) { return std::string(s.begin(), s.end()); }

// Bitcoin Core's base58_encode_decode vectors.
TEST(Base58Test, EncodesAndDecodesPublishedVectors) {
  // Each pair is checked in both directions, so the hex must be in lower case as HexEncode writes
  // it. 0x61 is 97 = 1 * 58 + 39, the digits "2" and "g". Leading zero bytes carry no value and
  // become one "1" each: ten of them give ten "1"s.
  const std::pair<const char*, const char*> kCases[] = {
      {"", ""},
      {"61", "2g"},
      {"626262", "a3gV"},
      {"636363", "aPEr"},
      {"73696d706c792061206c6f6e6720737472696e67", "2cFupjhnEsSn59qHXstmK2ffpLv2"},
      {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
      {"516b6fcd0f", "ABnLTmg"},
      {"bf4f89001e670274dd", "3SEo3LWLoPntC"},
      {"572e4794", "3EFU7m"},
      {"ecac89cad93923c02321", "EJDM8drfXA6uyA"},
      {"10c8511e", "Rt5zm"},
      {"00000000000000000000", "1111111111"},
  };
  for (const auto& [hex, text] : kCases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Str(Base58Encode(HexDecode(hex).value())), text);
    const auto decoded = Base58Decode(text);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(HexEncode(*decoded), hex);
  }
}

// The first four are the look-alikes that Base58 leaves out; "1 1" shows that a space between
// valid digits is not skipped.
TEST(Base58Test, DecodeRejectsCharactersOutsideTheAlphabet) {
  for (const char* text : {"0", "O", "I", "l", "1 1", "+"}) {
    EXPECT_FALSE(Base58Decode(text)) << text;
  }
}

// Version 1 address and WIF examples of the Bitcoin wiki, and BIP32 test
// vector 1's master key with its compressed WIF.
TEST(Base58Test, CheckEncodingMatchesKnownAddressesAndWifKeys) {
  // The hex is the version byte and payload without a checksum, which Base58CheckEncode has to
  // add. The second and third rows hold the same key: the trailing 01 marks a compressed public
  // key and changes the whole text.
  const std::pair<const char*, const char*> kCases[] = {
      {"00010966776006953d5567439e5e39f86a0d273bee", "16UwLL9Risc3QfPqBUvKofHmBQ7wMtjvM"},
      {"800c28fca386c7a227600b2fe50b7cae11ec86d3bf1fbe471be89827e19d72aa1d",
       "5HueCGU8rMjxEXxiPuD5BDku4MkFqeZyd4dZ1jvhTVqvbTLvyTJ"},
      {"800c28fca386c7a227600b2fe50b7cae11ec86d3bf1fbe471be89827e19d72aa1d01",
       "KwdMAjGmerYanjeui5SHS7JkmpZvVipYvB2LJGU1ZxJwYvP98617"},
      {"80e8f32e723decf4051aefac8e2c93c9c5b214313817cdb01a1494b917c8436b3501",
       "L52XzL2cMkHxqxBXRyEpnPQZGUs3uKiL3R11XbAdHigRzDozKZeW"},
  };
  for (const auto& [hex, text] : kCases) {
    EXPECT_EQ(Str(Base58CheckEncode(HexDecode(hex).value())), text);
  }
}

}  // namespace
}  // namespace kestrune
