// Helpers for the tests of mnemonic shares, party identifiers and the share
// combination.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "manager/big.h"
#include "derr/result.h"

namespace kestrune::testing {

inline std::string ToHex(std::span<const std::uint8_t> b) {
  static constexpr char k[] = "0123456789abcdef";
  std::string s;
  for (const auto c : b) {
    s.push_back(k[c >> 4]);
    s.push_back(k[c & 15]);
  }
  return s;
}

inline std::vector<std::uint8_t> FromHex(std::string_view h) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// A scalar from hexadecimal digits.
inline manager::Scalar Hex(std::string_view h) { return manager::Scalar(std::string(h), 16); }

inline manager::Scalar Pow2(unsigned long e) {
  manager::Scalar v;
  mpz_ui_pow_ui(v.get_mpz_t(), 2, e);
  return v;
}

// The diagnostic of a failed result, or a marker when it succeeded.
template <class T>
std::string LogMsgOf(const Result<T>& r) {
  if (r.ok()) return "<ok>";
  const derr::Err* e = r.error().FirstErr();
  return e ? e->LogMsg : "<lower:" + r.error().Text() + ">";
}

template <class T>
std::string MsgOf(const Result<T>& r) {
  if (r.ok()) return "<ok>";
  const derr::Err* e = r.error().FirstErr();
  return e ? e->Msg : "<lower>";
}

inline constexpr std::string_view kMnemonicMsg = "助记词错误，请检测助记词是否正确";

}  // namespace kestrune::testing
