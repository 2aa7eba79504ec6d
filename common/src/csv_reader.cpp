/*
 * Reads CSV records one at a time from a text in memory. Read splits a line at its commas and
 * hands each quoted field to ReadQuoted, which may pull further lines through ReadLine. A field
 * stays a pointer into the text while its bytes lie side by side, and moves to the record's buffer
 * once they do not. The text must therefore outlive the records read from it.
 */
#include "common/csv_reader.h"

namespace kestrune {
namespace {

constexpr std::string_view kBareQuote = "bare \" in non-quoted-field";
constexpr std::string_view kQuote = "extraneous or missing \" in quoted-field";

// The message of a quoting error; a record that began on an earlier line
// names that line too.
std::string ParseError(std::size_t record_line, std::size_t line, std::size_t col,
                       std::string_view words) {
  std::string out;
  if (record_line != line) {
    out += "record on line " + std::to_string(record_line) + "; ";
  }
  out += "parse error on line " + std::to_string(line) + ", column " + std::to_string(col) + ": ";
  out += words;
  return out;
}

}  // namespace

std::string_view CsvRecord::operator[](std::size_t i) const {
  // The index is not checked. A view into buf_ holds only until the record is read into again.
  const Field& f = fields_[i];
  return f.text != nullptr ? std::string_view(f.text, f.size)
                           : std::string_view(buf_).substr(f.begin, f.size);
}

void CsvRecord::Append(std::string_view piece) {
  Field& f = fields_.back();
  if (piece.empty()) return;
  if (f.text != nullptr) {
    // For a""b the first quote directly follows the a, so the field grows in place to two bytes;
    // the b lies one byte further on and forces the copy.
    if (piece.data() == f.text + f.size) {
      f.size += piece.size();
      return;
    }
    // The field leaves the text here: copy what it has so far.
    const std::string_view before(f.text, f.size);
    f.text = nullptr;
    f.begin = buf_.size();
    buf_.append(before);
  }
  buf_.append(piece);
  f.size += piece.size();
}

CsvReader::Line CsvReader::ReadLine() {
  // Counts the read at the end of the text too, so lines_read_ can then be one past the last line.
  ++lines_read_;
  Line line;
  if (offset_ >= text_.size()) {
    line.eof = true;
    return line;
  }
  const std::size_t lf = text_.find('\n', offset_);
  if (lf == std::string_view::npos) {
    line.body = text_.substr(offset_);
    offset_ = text_.size();
  } else {
    line.body = text_.substr(offset_, lf - offset_);
    // Points at the line feed in the text itself, so a quoted field can run on in place. After a
    // dropped CR it is no longer adjacent, and Append copies.
    line.lf = text_.data() + lf;
    line.newline = true;
    offset_ = lf + 1;
  }
  // Either the CR of a CR LF or a CR that is the very last byte of the text.
  if (!line.body.empty() && line.body.back() == '\r') line.body.remove_suffix(1);
  return line;
}

CsvReader::QuotedEnd CsvReader::ReadQuoted(CsvRecord* record, Line* rest, std::size_t* line,
                                           std::size_t* col, std::size_t record_line,
                                           std::string* error) {
  for (;;) {
    const std::size_t q = rest->body.find('"');
    if (q != std::string_view::npos) {
      record->Append(rest->body.substr(0, q));
      const std::string_view quote = rest->body.substr(q, 1);
      rest->body.remove_prefix(q + 1);
      *col += q + 1;
      if (!rest->body.empty() && rest->body.front() == '"') {  // "" stands for one "
        record->Append(quote);
        rest->body.remove_prefix(1);
        *col += 1;
      } else if (!rest->body.empty() && rest->body.front() == ',') {
        rest->body.remove_prefix(1);
        *col += 1;
        return QuotedEnd::kNextField;
      } else if (rest->body.empty()) {
        // The line feed after a closing quote is already consumed, so the next ReadLine starts the
        // next record.
        return QuotedEnd::kEndOfRecord;
      } else {
        *error = ParseError(record_line, lines_read_, *col - 1, kQuote);
        return QuotedEnd::kError;
      }
    } else if (rest->size() > 0) {
      // The field goes on past this line: keep its bytes and its line feed.
      record->Append(rest->body);
      if (rest->newline) record->Append(std::string_view(rest->lf, 1));
      *col += rest->size();
      *rest = ReadLine();
      // At the end of the text line and col stay where they were, so the error for an open quote
      // names the last line read.
      if (rest->size() > 0) {
        ++*line;
        *col = 1;
      }
    } else {
      // Still open at the end of the text.
      *error = ParseError(record_line, *line, *col, kQuote);
      return QuotedEnd::kError;
    }
  }
}

CsvRead CsvReader::Read(CsvRecord* record) {
  record->buf_.clear();
  record->fields_.clear();

  Line rest = ReadLine();
  while (!rest.eof && rest.body.empty()) rest = ReadLine();  // empty lines are no records
  if (rest.eof) return {CsvStatus::kEnd, {}};

  const std::size_t record_line = lines_read_;
  std::size_t line = lines_read_;
  std::size_t col = 1;  // 1-based byte position of rest.body within its line
  std::string error;
  for (;;) {
    // A comma at the end of the line leaves an empty body and comes back here, so "a," gives two
    // fields, the second empty.
    if (rest.body.empty() || rest.body.front() != '"') {
      const std::size_t comma = rest.body.find(',');
      const std::string_view field = rest.body.substr(0, comma);
      if (const std::size_t q = field.find('"'); q != std::string_view::npos) {
        return {CsvStatus::kError, ParseError(record_line, lines_read_, col + q, kBareQuote)};
      }
      record->fields_.push_back({.text = field.data(), .begin = 0, .size = field.size()});
      if (comma == std::string_view::npos) break;
      rest.body.remove_prefix(comma + 1);
      col += comma + 1;
      continue;
    }
    rest.body.remove_prefix(1);
    col += 1;
    // Starts empty at the byte after the opening quote, so the first Append is adjacent and needs
    // no copy.
    record->fields_.push_back({.text = rest.body.data(), .begin = 0, .size = 0});
    const QuotedEnd end = ReadQuoted(record, &rest, &line, &col, record_line, &error);
    if (end == QuotedEnd::kError) return {CsvStatus::kError, std::move(error)};
    if (end == QuotedEnd::kEndOfRecord) break;
  }

  // While the count is still 0, the record just read sets it for those that follow.
  if (fields_per_record_ == 0) {
    fields_per_record_ = record->size();
  } else if (record->size() != fields_per_record_) {
    return {CsvStatus::kError,
            "record on line " + std::to_string(record_line) + ": wrong number of fields"};
  }
  return {CsvStatus::kRecord, {}};
}

}  // namespace kestrune
