#ifndef QUORVANE_PRINTOUT_LINES_H
#define QUORVANE_PRINTOUT_LINES_H

// The printout as lines, and what every reader needs to look at them: the
// input error a reader stops at, numbers as the learners print them, blank
// lines.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::printout {

/// One input error: where it is (line and column counted from 1, the column
/// in bytes, as printed after any byte-order mark) and what it is.
struct Diagnostic {
  std::size_t line = 0;
  std::size_t column = 0;
  std::string message;
};

/// Thrown by a reader at the first line it cannot read; readPrintout turns it
/// into its result. The message says what is wrong and, where the printout is
/// of a kind no header can compute, what kind it is.
class InputError : public std::runtime_error {
 public:
  InputError(std::size_t line, std::size_t column, std::string message)
      : std::runtime_error(message), diagnostic_{line, column, std::move(message)} {}
  const Diagnostic& diagnostic() const { return diagnostic_; }

 private:
  Diagnostic diagnostic_;
};

/// The most lines a printout or data set may have: a model's line numbers,
/// indices and counts are held in 32 bits.
inline constexpr std::size_t kMaxLines = 4294967295;

/// The lines of a printout: a UTF-8 byte-order mark at the start is dropped,
/// lines end at LF, and a CR before the LF, and spaces and tabs before that,
/// are no part of the line. Line i
/// (from 0) is line number i + 1 in messages. Throws InputError at line
/// kMaxLines + 1 when there are more than kMaxLines lines.
class Lines {
 public:
  explicit Lines(std::string_view text);

  std::size_t size() const { return lines_.size(); }
  std::string_view operator[](std::size_t index) const { return lines_[index]; }
  /// The line at `index`, or "" past the end (so that look-ahead needs no
  /// bounds checks).
  std::string_view at(std::size_t index) const { return index < lines_.size() ? lines_[index] : std::string_view(); }
  /// Whether the line at `index` exists and is blank.
  bool blankAt(std::size_t index) const;
  /// The 1-based column of `part`, which must lie inside the line at `index`.
  static std::size_t columnOf(std::string_view line, std::string_view part) {
    return static_cast<std::size_t>(part.data() - line.data()) + 1;
  }

 private:
  std::vector<std::string_view> lines_;
};

/// Whether `line` holds only spaces and tabs (or nothing).
bool isBlank(std::string_view line);

/// A decimal number as the learners print one: an optional sign, digits with
/// an optional fraction (or a fraction alone), an optional exponent (`E` as
/// Java writes doubles, `e` too). Nothing else: no hex, no inf, no nan, no
/// space. Read the same in every locale.
std::optional<double> readNumber(std::string_view text);

/// `text` between single quotes, for a message; control bytes and bytes
/// outside printable ASCII are escaped so that a message stays one line.
std::string quoted(std::string_view text);

/// `text` without spaces and tabs at either end.
std::string_view trimmed(std::string_view text);

/// `text` without spaces and tabs at its end (titles keep a trailing space).
std::string_view withoutTrailingBlanks(std::string_view text);

/// Whether `text` starts with `prefix`.
inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

/// Whether `text` ends with `suffix`.
inline bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

/// Where the last `separator` in `text` starts, or npos, as text.rfind(
/// separator) answers; `separator` holds one ':', and the search goes from
/// colon to colon, where a search from the back compared at every byte.
std::size_t lastSeparator(std::string_view text, std::string_view separator);

/// Throws InputError at `part`, which lies inside the line at `index`.
[[noreturn]] void failAt(const Lines& lines, std::size_t index, std::string_view part, std::string message);

/// Throws InputError at the start of the line at `index`, or, when the
/// printout ends before that line, just past its last byte with ": the
/// printout ends" added.
[[noreturn]] void failAtLine(const Lines& lines, std::size_t index, std::string message);

/// Throws InputError just past the printout's last byte (line 1 column 1 for
/// an empty one): for what the printout ends without.
[[noreturn]] void failAtEnd(const Lines& lines, const std::string& message);

/// A count as printed: digits only, at most 18.
std::optional<std::size_t> readCount(std::string_view text);

/// The finite number `text` reads as (see readNumber), or InputError at its
/// column in `line`, line number `lineNumber`: "'X' is not a number".
double numberAt(std::string_view line, std::string_view text, std::size_t lineNumber);

/// A line of a tree: its index, its level (the level markers before it) and
/// its text after them.
struct TreeLine {
  std::size_t index = 0;
  std::size_t level = 0;
  std::string_view text;
};

/// The tree's lines from `first` to the first blank line or the end, with
/// `marker` as the level marker. Throws at a first line that has markers and
/// at a level that jumps by more than one.
std::vector<TreeLine> readTreeLines(const Lines& lines, std::size_t first, std::string_view marker);

/// The longest attribute, value or class the readers accept, in bytes: a C
/// compiler need not accept a longer string literal.
inline constexpr std::size_t kMaxTextSize = 4000;

/// Formats `d` as compilers do: "SOURCE:LINE:COLUMN: error: MESSAGE" (no line
/// end).
std::string formatDiagnostic(std::string_view sourceName, const Diagnostic& d);

}  // namespace quorvane::printout

#endif
