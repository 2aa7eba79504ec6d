// Result<T>: a value or the core's error value. The core never throws across
// its C interface; every failure travels up as one of these.
#pragma once

#include <utility>
#include <variant>

#include "derr/err.h"

namespace kestrune {

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(derr::Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const derr::Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, derr::Error> v_;
};

// For operations that return nothing but may fail.
struct Unit {};
using Status = Result<Unit>;
inline Status OkStatus() { return Unit{}; }

}  // namespace kestrune
