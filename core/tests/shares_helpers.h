// Helpers for the tests of mnemonic shares, party identifiers and the share
// combination.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "derr/result.h"
#include "keys_test_util.h"
#include "manager/big.h"

namespace kestrune::testing {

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
