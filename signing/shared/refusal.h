// What a reader or signer answers instead of a result when it will not go
// on: one reason, in the operator's language, without the line number (the
// batch adds it) and without any secret.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace kestrune::signing {

struct Refused {
  std::string reason;
};

// A result or the reason it was refused.
template <class T>
using Outcome = std::variant<T, Refused>;

// Returns whether outcome holds a refusal.
template <class T>
bool IsRefused(const Outcome<T>& outcome) {
  return std::holds_alternative<Refused>(outcome);
}

}  // namespace kestrune::signing
