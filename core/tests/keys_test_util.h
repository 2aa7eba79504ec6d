// Small helpers shared by the core's tests: scalars as hex texts and a
// minimal reader of quoted CSV (labels in the fixtures hold commas, quotes
// and line breaks). Bytes as hex texts: common/hex.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/hex.h"
#include "manager/big.h"

namespace kestrune::testing {

// The 32-byte form of a scalar as 64 hex digits.
inline std::string Hex32(const manager::Scalar& v) {
  return HexEncode(manager::BigIntTo32Bytes(v));
}

// A scalar from hexadecimal digits.
inline manager::Scalar ScalarFromHex(std::string_view h) {
  return manager::Scalar(std::string(h), 16);
}

// Rows of a CSV text: fields split at commas, records at line feeds (a
// carriage return before one is dropped), quoted fields with "" for a quote.
inline std::vector<std::vector<std::string>> ReadCsv(std::string_view text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field.push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field.push_back(c);
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\n') {
      if (!field.empty() && field.back() == '\r') field.pop_back();
      if (any || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
      }
      row.clear();
      field.clear();
      any = false;
    } else {
      field.push_back(c);
    }
  }
  if (any || !field.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace kestrune::testing
