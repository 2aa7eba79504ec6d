// The wallet data file (input) and the recovered-key file (output).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/csv_reader.h"
#include "common/key_file.h"
#include "common/secure.h"
#include "derr/result.h"
#include "types/field_text.h"

namespace kestrune::types {

// One record of the wallet data file, plus the recovered private key text.
// Read from a file, its fields view the file text where they can (see
// FieldText): such a record is valid while that text lives.
struct Address {
  FieldText Wallet;   // wallet label, copied to the recovered-key file
  FieldText EcdPk;    // kept, read by no step of the recovery
  FieldText EddPk;    // kept, read by no step of the recovery
  FieldText Chain;    // chain tag: selects the key format
  FieldText Address;  // the address whose key is wanted
  FieldText Path;     // derivation path text
  SecureString Sk;    // the recovered private key text; empty after reading
};

// The records in file order.
using AddressList = std::vector<Address>;

// Returns the records of the wallet data file text (all of it is read), or
// NewReadCsvErr with the reader's error text. An empty list is a success.
// The records view text: it must outlive them.
Result<AddressList> NewAddressList(std::string_view text);

// Reads the records of a wallet data file a part at a time, exactly as
// NewAddressList reads them, so that a large file need not be held as one
// list.
class AddressReader {
 public:
  // text must outlive the reader and the records it reads.
  explicit AddressReader(std::string_view text) : reader_(text) {}

  // Appends the next records to *list, at most max of them; with a null
  // list the records are read and dropped. Returns true when it stopped at
  // max (more may follow), false at the end of the text, or NewReadCsvErr
  // (the first call also reads the header, and fails with "EOF" when the
  // text holds no record). After false or an error it must not be called
  // again.
  Result<bool> ReadInto(AddressList* list, std::size_t max);

 private:
  CsvReader reader_;
  CsvRecord record_;
  bool header_read_ = false;
};

// Returns the recovered-key file text of list: the header
// Wallet,Chain,Address,Sk, one row per record, then the closing tip line;
// or NewWriteCsvErr on a write failure.
Result<SecureString> ToSkCsv(const AddressList& list);

// The recovered-key file in parts, for writing it a part of the list at a
// time: the header, then the rows of each part in order, then the tip give
// the text of ToSkCsv. Each appends to out.
void AppendSkCsvHeader(SecureString& out);
void AppendSkCsvRows(SecureString& out, const AddressList& list);
void AppendSkCsvTip(SecureString& out);

}  // namespace kestrune::types
