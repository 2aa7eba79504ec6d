// The wallet data file (input) and the recovered-key file (output).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"
#include "util/secure.h"

namespace kestrune::types {

// One record of the wallet data file, plus the recovered private key text.
struct Address {
  std::string Wallet;   // wallet label, copied to the recovered-key file
  std::string EcdPk;    // kept, read by no step of the recovery
  std::string EddPk;    // kept, read by no step of the recovery
  std::string Chain;    // chain tag: selects the key format
  std::string Address;  // the address whose key is wanted
  std::string Path;     // derivation path text
  SecureString Sk;      // the recovered private key text; empty after reading
};

// The records in file order.
using AddressList = std::vector<Address>;

// Returns the records of the wallet data file text (all of it is read), or
// NewReadCsvErr with the reader's error text. An empty list is a success.
Result<AddressList> NewAddressList(std::string_view text);

// Returns the recovered-key file text of list: the header
// Wallet,Chain,Address,Sk, one row per record, then the closing tip line;
// or NewWriteCsvErr on a write failure.
Result<SecureString> ToSkCsv(const AddressList& list);

}  // namespace kestrune::types
