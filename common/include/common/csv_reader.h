// CSV reader for the wallet data file and the recovered-key file: records
// end at a line feed (CR LF counts as one line feed, a final CR is dropped),
// empty lines are skipped, the first record fixes the field count, and quoted
// fields follow RFC 4180 strictly (no lazy quotes, no trimming, no comment
// lines). Bytes are kept as they are; invalid UTF-8 is not an error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/secure.h"

namespace kestrune {

// One record: its fields. A field that stands in the text byte for byte is
// a view of it; only the others (a quoted field with doubled quotation marks
// or CR LF line ends) are copied, back to back into one buffer. Reading a
// record then allocates nothing once the buffers have grown, and a huge
// field costs no memory.
class CsvRecord {
 public:
  std::size_t size() const { return fields_.size(); }
  // Returns field i; i must be below size(). Valid until the next read, or,
  // where InText(i), as long as the text.
  std::string_view operator[](std::size_t i) const;
  // True when field i is a view of the reader's text.
  bool InText(std::size_t i) const { return fields_[i].text != nullptr; }

 private:
  friend class CsvReader;
  // A field's bytes: size bytes at text, or, with no text, at begin in buf_.
  struct Field {
    const char* text = nullptr;
    std::size_t begin = 0, size = 0;
  };
  // Appends piece to the last field: while the field's pieces follow each
  // other in the text, the field stays a view of it.
  void Append(std::string_view piece);

  // Wiped on every release: the recovered-key file holds keys in its fields.
  SecureString buf_;
  std::vector<Field> fields_;
};

// What one read found: a record, the end of the text, or an error.
enum class CsvStatus { kRecord, kEnd, kError };

struct CsvRead {
  CsvStatus status = CsvStatus::kEnd;
  // With kError, the reader's message, which names where it stopped: the
  // line and column of a quoting error, or the line of a record whose field
  // count differs from the first ("record on line 2: wrong number of fields").
  std::string error;
};

class CsvReader {
 public:
  // text must outlive the reader.
  explicit CsvReader(std::string_view text) : text_(text) {}

  // Reads the next record into *record (not null). Returns kRecord, kEnd at
  // the end of the text, or kError with the message. After kEnd or kError
  // the reader must not be called again. Time is linear in the bytes
  // consumed.
  CsvRead Read(CsvRecord* record);

  // Returns the byte offset in the text where the next read starts: just
  // past the line end of the last line a read consumed (0 before the first
  // read). Lets a caller cut the text at record boundaries.
  std::size_t Offset() const { return offset_; }

 private:
  // One physical line: its bytes without the line end ("\n", "\r\n", or a
  // final "\r" at the very end of the text).
  struct Line {
    std::string_view body;
    const char* lf = nullptr;  // the line feed that ended the line, if any
    bool newline = false;      // the line ended with a line feed
    bool eof = false;          // nothing was left to read
    // Length with the line end counted as one byte.
    std::size_t size() const { return body.size() + (newline ? 1 : 0); }
  };
  enum class QuotedEnd { kNextField, kEndOfRecord, kError };

  Line ReadLine();
  // Reads the quoted field that starts at rest (just after its opening
  // quotation mark) into record; advances rest, the line and the column.
  QuotedEnd ReadQuoted(CsvRecord* record, Line* rest, std::size_t* line, std::size_t* col,
                       std::size_t record_line, std::string* error);

  std::string_view text_;
  std::size_t offset_ = 0;
  std::size_t lines_read_ = 0;         // physical lines handed out, for messages
  std::size_t fields_per_record_ = 0;  // 0 until the first record fixes it
};

}  // namespace kestrune
