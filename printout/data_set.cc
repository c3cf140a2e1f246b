// A data set in the learner's format (relation, attribute and data
// sections) or as CSV with a header line. Both are read a line at a time with
// one scanner of values, so that a row of either form is split alike: quoted
// with ' or " (backslash escapes inside), or bare up to the next delimiter.

#include "printout/data_set.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "printout/lines.h"

namespace quorvane::printout {
namespace {

bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowered(a[i]) != lowered(b[i])) return false;
  }
  return true;
}

bool isComment(std::string_view line) {
  const std::string_view text = trimmed(line);
  return !text.empty() && text[0] == '%';
}

// One value of a line: its text (unescaped), whether it was quoted, and the
// 1-based column where it starts.
struct Value {
  std::string_view text;
  bool quoted = false;
  std::size_t column = 0;
};

// Reads the values of one line from left to right. A value read stays valid
// until the next is read (an unescaped one lives in the scanner).
class ValueScanner {
 public:
  /// `comments`: whether a `%` outside quotes ends the line's values.
  ValueScanner(std::string_view line, std::size_t lineNumber, bool comments)
      : line_(line), lineNumber_(lineNumber), comments_(comments) {
    const std::size_t nul = line.find('\0');
    if (nul != std::string_view::npos) {
      throw InputError(lineNumber, nul + 1, "NUL byte in the data set: a C string cannot hold it");
    }
  }

  std::size_t lineNumber() const { return lineNumber_; }
  std::size_t column() const { return at_ + 1; }
  std::string_view line() const { return line_; }

  void skipBlanks() {
    while (at_ < line_.size() && isBlankByte(line_[at_])) ++at_;
  }

  /// Whether only blanks (or a `%` comment) are left.
  bool atEnd() {
    skipBlanks();
    return at_ == line_.size() || (comments_ && line_[at_] == '%');
  }

  /// The next byte after blanks, or '\0' at the end of the line.
  char peek() {
    skipBlanks();
    return at_ < line_.size() ? line_[at_] : '\0';
  }

  /// Steps past `c`, which must be the next byte after blanks.
  bool take(char c) {
    if (peek() != c) return false;
    ++at_;
    return true;
  }

  /// A quoted value, or a bare one up to (not including) any byte of `stops`
  /// or the end of the line, without blanks at either end.
  Value value(std::string_view stops) {
    skipBlanks();
    Value value;
    value.column = at_ + 1;
    if (at_ < line_.size() && (line_[at_] == '\'' || line_[at_] == '"')) {
      value.quoted = true;
      value.text = quotedText();
    } else {
      const std::size_t begin = at_;
      while (at_ < line_.size() && stops.find(line_[at_]) == std::string_view::npos) ++at_;
      value.text = trimmed(line_.substr(begin, at_ - begin));
    }
    if (value.text.size() > kMaxTextSize) throw InputError(lineNumber_, value.column, "text longer than 4000 bytes");
    return value;
  }

  [[noreturn]] void fail(std::size_t column, std::string message) const {
    throw InputError(lineNumber_, column, std::move(message));
  }

 private:
  // The text between a quote and the same quote again; a backslash takes the
  // next byte as it is (n, t and r as line feed, tab and return), and so does
  // the quote written twice.
  std::string_view quotedText() {
    const std::size_t open = at_;
    const char quote = line_[at_++];
    unescaped_.clear();
    while (at_ < line_.size()) {
      const char c = line_[at_++];
      if (c == quote) {
        if (at_ < line_.size() && line_[at_] == quote) {
          unescaped_ += quote;
          ++at_;
          continue;
        }
        return unescaped_;
      }
      if (c == '\\' && at_ < line_.size()) {
        const char escaped = line_[at_++];
        unescaped_ += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped;
      } else {
        unescaped_ += c;
      }
      // Longer than any value may be: stop here rather than copy a huge line.
      if (unescaped_.size() > kMaxTextSize) fail(open + 1, "text longer than 4000 bytes");
    }
    fail(open + 1, "the quote opened here does not end on its line");
  }

  std::string_view line_;
  std::size_t lineNumber_;
  bool comments_;
  std::size_t at_ = 0;
  std::string unescaped_;
};

// The codes of one nominal column's values.
class ValueCodes {
 public:
  std::optional<std::size_t> find(std::string_view text) const {
    const auto found = codes_.find(std::string(text));
    if (found == codes_.end()) return std::nullopt;
    return found->second;
  }
  /// Adds `text` as the next value; false when it is there already.
  bool add(std::string_view text) { return codes_.emplace(std::string(text), codes_.size()).second; }

 private:
  std::unordered_map<std::string, std::size_t> codes_;
};

// Sparse rows make many cells of few bytes: the limits keep memory bounded
// whatever the input.
void checkSizes(const DataSet& data, std::size_t lineNumber) {
  if (data.columns.size() > kMaxDataColumns) {
    throw InputError(lineNumber, 1, "more than " + std::to_string(kMaxDataColumns) + " columns");
  }
  if (data.cells.size() > kMaxDataCells) {
    throw InputError(lineNumber, 1, "more than " + std::to_string(kMaxDataCells) + " cells in the data set");
  }
}

// The number a cell of a numeric column holds.
double numberOf(const ValueScanner& scanner, const Value& value) {
  return numberAt(scanner.line(), value.text, scanner.lineNumber());
}

// The learner's format, section by section.
class DeclaredReader {
 public:
  explicit DeclaredReader(Lines lines) : lines_(std::move(lines)) { data_.declared = true; }

  DataSet read() {
    std::size_t i = 0;
    for (; i < lines_.size(); ++i) {
      if (isBlank(lines_[i]) || isComment(lines_[i])) continue;
      ValueScanner scanner(lines_[i], i + 1, true);
      const std::size_t column = scanner.column();
      const std::string_view keyword = scanner.value(" \t").text;
      if (equalsIgnoringCase(keyword, "@relation")) {
        readRelation(scanner, column);
      } else if (equalsIgnoringCase(keyword, "@attribute")) {
        readAttribute(scanner);
      } else if (equalsIgnoringCase(keyword, "@data")) {
        if (!scanner.atEnd()) scanner.fail(scanner.column(), "text after @data");
        break;
      } else {
        scanner.fail(column, quoted(keyword) + " is no @relation, @attribute or @data line");
      }
    }
    if (i == lines_.size()) failAtEnd(lines_, "the data set ends before its @data line");
    if (data_.columns.empty()) throw InputError(i + 1, 1, "@data before any @attribute");
    for (++i; i < lines_.size(); ++i) {
      if (isBlank(lines_[i]) || isComment(lines_[i])) continue;
      readRow(i);
    }
    return std::move(data_);
  }

 private:
  void readRelation(ValueScanner& scanner, std::size_t keywordColumn) {
    if (relationSeen_) scanner.fail(keywordColumn, "a second @relation line");
    if (!data_.columns.empty()) scanner.fail(keywordColumn, "@relation after @attribute");
    relationSeen_ = true;
    data_.relation = std::string(scanner.value(" \t%").text);
  }

  void readAttribute(ValueScanner& scanner) {
    DataColumn column;
    column.line = scanner.lineNumber();
    const Value name = scanner.value(" \t{%");
    if (name.text.empty()) scanner.fail(name.column, "an @attribute line without a name");
    column.name = std::string(name.text);
    if (!names_.add(column.name)) scanner.fail(name.column, "attribute " + quoted(column.name) + " is declared twice");
    ValueCodes codes;
    if (scanner.take('{')) {
      codes = readDeclaredValues(scanner, column);
    } else {
      const Value kind = scanner.value(" \t%");
      if (equalsIgnoringCase(kind.text, "numeric") || equalsIgnoringCase(kind.text, "real") ||
          equalsIgnoringCase(kind.text, "integer")) {
        column.numeric = true;
      } else if (equalsIgnoringCase(kind.text, "string") || equalsIgnoringCase(kind.text, "date") ||
                 equalsIgnoringCase(kind.text, "relational")) {
        scanner.fail(kind.column, quoted(kind.text) + " attributes are not read: only numeric and nominal ones");
      } else if (kind.text.empty()) {
        scanner.fail(kind.column, "attribute " + quoted(column.name) + " has no type");
      } else {
        scanner.fail(kind.column, quoted(kind.text) + " is no attribute type: numeric, real, integer or {values}");
      }
      if (!scanner.atEnd()) scanner.fail(scanner.column(), "text after the attribute's type");
    }
    data_.columns.push_back(std::move(column));
    codes_.push_back(std::move(codes));
    checkSizes(data_, scanner.lineNumber());
  }

  // `{v1, v2, ...}` after the opening brace.
  ValueCodes readDeclaredValues(ValueScanner& scanner, DataColumn& column) {
    ValueCodes codes;
    if (scanner.peek() == '}') scanner.fail(scanner.column(), "attribute " + quoted(column.name) + " declares no values");
    do {
      const Value value = scanner.value(",}%");
      if (value.text.empty() && !value.quoted) scanner.fail(value.column, "an empty value in the list");
      if (!codes.add(value.text)) scanner.fail(value.column, "value " + quoted(value.text) + " is declared twice");
      column.values.emplace_back(value.text);
    } while (scanner.take(','));
    if (!scanner.take('}')) scanner.fail(scanner.column(), "the list of values does not end with '}'");
    if (!scanner.atEnd()) scanner.fail(scanner.column(), "text after the list of values");
    return codes;
  }

  void readRow(std::size_t index) {
    ValueScanner scanner(lines_[index], index + 1, true);
    const std::size_t width = data_.columns.size();
    const std::size_t first = data_.cells.size();
    if (scanner.take('{')) {
      readSparseRow(scanner, first);
    } else {
      data_.cells.resize(first + width);
      for (std::size_t c = 0; c < width; ++c) {
        if (c > 0 && !scanner.take(',')) {
          scanner.fail(scanner.column(), "the row ends after " + std::to_string(c) + " of " +
                                             std::to_string(width) + " values");
        }
        const Value value = scanner.value(",{%");
        if (value.text.empty() && !value.quoted) {
          scanner.fail(value.column, "an empty value: '?' is the missing one");
        }
        data_.cells[first + c] = cellOf(scanner, value, c);
      }
      if (scanner.take(',') && scanner.peek() != '{') {
        scanner.fail(scanner.column(), "more values than the " + std::to_string(width) + " columns");
      }
    }
    skipWeight(scanner);
    data_.rowLines.push_back(index + 1);
    ++data_.rowCount;
    checkSizes(data_, index + 1);
  }

  // `{i v, i v, ...}` with indices from 0 going up; a cell not listed is 0,
  // which for a nominal column is its first value.
  void readSparseRow(ValueScanner& scanner, std::size_t first) {
    const std::size_t width = data_.columns.size();
    data_.cells.resize(first + width, 0.0);
    std::size_t next = 0;
    if (scanner.take('}')) return;
    do {
      const Value indexText = scanner.value(" \t,}%");
      const std::optional<std::size_t> column = readCount(indexText.text);
      if (!column) scanner.fail(indexText.column, quoted(indexText.text) + " is no column index");
        if (*column >= width) {
        scanner.fail(indexText.column, "column index " + std::to_string(*column) + " past the " +
                                           std::to_string(width) + " columns (counted from 0)");
      }
      if (*column < next) {
        scanner.fail(indexText.column, "column index " + std::to_string(*column) + " after a greater one or itself");
      }
      const Value value = scanner.value(",}%");
      if (value.text.empty() && !value.quoted) scanner.fail(value.column, "a column index without a value");
      data_.cells[first + *column] = cellOf(scanner, value, *column);
      next = *column + 1;
    } while (scanner.take(','));
    if (!scanner.take('}')) scanner.fail(scanner.column(), "the sparse row does not end with '}'");
    if (scanner.take(',') && scanner.peek() != '{') scanner.fail(scanner.column(), "text after the row");
  }

  // A row's weight, `, {w}` after its values (the comma taken): it weighs
  // the row in training and changes no answer, so it is read and let go.
  void skipWeight(ValueScanner& scanner) {
    if (scanner.take('{')) {
      const Value weight = scanner.value("}");
      numberOf(scanner, weight);
      if (!scanner.take('}')) scanner.fail(scanner.column(), "the row's weight does not end with '}'");
    }
    if (!scanner.atEnd()) scanner.fail(scanner.column(), "text after the row");
  }

  double cellOf(const ValueScanner& scanner, const Value& value, std::size_t column) {
    if (!value.quoted && value.text == "?") return NAN;
    const DataColumn& declared = data_.columns[column];
    if (declared.numeric) return numberOf(scanner, value);
    const std::optional<std::size_t> code = codes_[column].find(value.text);
    if (!code) {
      scanner.fail(value.column, quoted(value.text) + " is not a value of attribute " + quoted(declared.name));
    }
    return static_cast<double>(*code);
  }

  Lines lines_;
  DataSet data_;
  ValueCodes names_;
  std::vector<ValueCodes> codes_;
  bool relationSeen_ = false;
};

// CSV: a header line of names, then rows of as many values. A column is
// numeric when every known cell is a number, quoted or not; a nominal one's
// values are its texts in order of first occurrence. Read twice, to learn
// the columns' kinds and then to fill the cells, so that no copy of a cell's
// text is kept.
class CsvReader {
 public:
  explicit CsvReader(Lines lines) : lines_(std::move(lines)) {}

  DataSet read() {
    std::size_t header = 0;
    while (header < lines_.size() && isBlank(lines_[header])) ++header;
    if (header == lines_.size()) failAtEnd(lines_, "the data set is empty: no header line");
    readHeader(header);
    std::vector<bool> nominal(data_.columns.size(), false);
    forEachRow(header, [&](const ValueScanner&, const Value& value, std::size_t column) {
      if (!isMissing(value) && !nominal[column] && !readNumber(value.text)) nominal[column] = true;
    });
    std::vector<ValueCodes> codes(data_.columns.size());
    for (std::size_t c = 0; c < nominal.size(); ++c) data_.columns[c].numeric = !nominal[c];
    forEachRow(header, [&](const ValueScanner& scanner, const Value& value, std::size_t column) {
      data_.cells.push_back(cellOf(scanner, value, column, codes[column]));
    });
    return std::move(data_);
  }

 private:
  static bool isMissing(const Value& value) { return !value.quoted && (value.text.empty() || value.text == "?"); }

  void readHeader(std::size_t index) {
    ValueScanner scanner(lines_[index], index + 1, false);
    ValueCodes names;
    do {
      const Value name = scanner.value(",");
      if (name.text.empty()) scanner.fail(name.column, "an empty column name");
      if (!names.add(name.text)) scanner.fail(name.column, "column " + quoted(name.text) + " is named twice");
      DataColumn column;
      column.name = std::string(name.text);
      column.line = index + 1;
      data_.columns.push_back(std::move(column));
      checkSizes(data_, index + 1);
    } while (scanner.take(','));
    if (!scanner.atEnd()) scanner.fail(scanner.column(), "text after the last column name");
  }

  // Calls `onValue(scanner, value, column)` for every cell of every row
  // after the header, a row after another; throws at a row of another width.
  template <typename OnValue>
  void forEachRow(std::size_t header, OnValue onValue) {
    const std::size_t width = data_.columns.size();
    const bool first = data_.rowLines.empty();
    for (std::size_t i = header + 1; i < lines_.size(); ++i) {
      if (isBlank(lines_[i])) continue;
      ValueScanner scanner(lines_[i], i + 1, false);
      for (std::size_t c = 0; c < width; ++c) {
        if (c > 0 && !scanner.take(',')) {
          scanner.fail(scanner.column(), "the row ends after " + std::to_string(c) + " of " + std::to_string(width) +
                                             " values");
        }
        onValue(scanner, scanner.value(","), c);
      }
      if (scanner.take(',')) scanner.fail(scanner.column(), "more values than the " + std::to_string(width) + " columns");
      if (!scanner.atEnd()) scanner.fail(scanner.column(), "text after the row's last value");
      if (first) {
        data_.rowLines.push_back(i + 1);
        ++data_.rowCount;
        if (data_.rowCount * width > kMaxDataCells) throwTooManyCells(i + 1);
      }
    }
  }

  [[noreturn]] static void throwTooManyCells(std::size_t lineNumber) {
    throw InputError(lineNumber, 1, "more than " + std::to_string(kMaxDataCells) + " cells in the data set");
  }

  double cellOf(const ValueScanner& scanner, const Value& value, std::size_t column, ValueCodes& codes) {
    if (isMissing(value)) return NAN;
    DataColumn& read = data_.columns[column];
    if (read.numeric) return numberOf(scanner, value);
    if (const std::optional<std::size_t> code = codes.find(value.text)) return static_cast<double>(*code);
    codes.add(value.text);
    read.values.emplace_back(value.text);
    return static_cast<double>(read.values.size() - 1);
  }

  Lines lines_;
  DataSet data_;
};

// Whether `text` is in the learner's format: its first line that is neither
// blank nor a comment starts with `@`.
bool isDeclared(const Lines& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (isBlank(lines[i]) || isComment(lines[i])) continue;
    return trimmed(lines[i]).substr(0, 1) == "@";
  }
  return false;
}

}  // namespace

DataSet readDataSet(std::string_view text) {
  Lines lines(text);
  if (isDeclared(lines)) return DeclaredReader(std::move(lines)).read();
  return CsvReader(std::move(lines)).read();
}

}  // namespace quorvane::printout
