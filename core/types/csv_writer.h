// CSV writer for the recovered-key file: fields joined by ",", every line
// ended by a single line feed, quoting only where a reader needs it.
#pragma once

#include <initializer_list>
#include <string_view>

#include "common/secure.h"

namespace kestrune::types {

// True when field must be written inside quotation marks: it is not empty
// and either is the two characters \. or contains a line feed, a carriage
// return, a quotation mark or ",", or begins with a Unicode White_Space
// character (an ill-formed UTF-8 start is no white space).
bool CsvFieldNeedsQuotes(std::string_view field);

// Appends one record of fields to out, ended by a line feed. Quoted fields
// double their quotation marks; all other bytes are copied unchanged.
void AppendCsvRecord(SecureString& out, std::initializer_list<std::string_view> fields);

}  // namespace kestrune::types
