/*
 * Builds one CSV line in the caller's buffer: a quoting test on each field decides between a plain
 * copy and a quoted one.
 */
#include "types/csv_writer.h"

#include "common/utf8.h"

namespace kestrune::types {

bool CsvFieldNeedsQuotes(std::string_view field) {
  // Leaving here guarantees the decoding below a first byte to read.
  if (field.empty()) return false;
  // Some readers take a line holding only \. for the end of the data.
  if (field == "\\.") return true;
  if (field.find_first_of("\n\r\",") != std::string_view::npos) return true;
  const Utf8Unit first = DecodeUtf8(field, 0, Utf8Errors::kEachByte);
  return first.valid && IsUnicodeWhiteSpace(first.cp);
}

void AppendCsvRecord(SecureString& out, std::initializer_list<std::string_view> fields) {
  bool first = true;
  for (std::string_view field : fields) {
    if (!first) out.push_back(',');
    first = false;
    if (!CsvFieldNeedsQuotes(field)) {
      out.append(field);
      continue;
    }
    out.push_back('"');
    // Each pass copies through the next quotation mark, adds a second one and drops that part from
    // field: a"b is written as "a""b".
    for (std::size_t q; (q = field.find('"')) != std::string_view::npos;) {
      out.append(field.substr(0, q + 1));
      out.push_back('"');
      field.remove_prefix(q + 1);
    }
    out.append(field);
    out.push_back('"');
  }
  out.push_back('\n');
}

}  // namespace kestrune::types
