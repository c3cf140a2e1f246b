#include "printout/lines.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <system_error>

#include "common/messages.h"

namespace quorvane::printout {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

Lines::Lines(std::string_view text) {
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  // Counted first, the lines are kept in one block of their size, where a
  // growing list held a copy half its size again while it moved.
  // (Line ends found by the library's search, many bytes a step, where a
  // count looked at every byte.)
  std::size_t count = text.empty() || text.back() == '\n' ? 0 : 1;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n', end + 1)) ++count;
  // A model numbers its nodes and their lines in 32 bits (Index32).
  if (count > kMaxLines) {
    throw InputError(kMaxLines + 1, 1, "more than " + std::to_string(kMaxLines) + " lines: too long an input");
  }
  lines_.reserve(count);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Spaces and tabs at a line's end mean nothing in any layout, and an
    // editor may have stripped them: the readers never see them.
    lines_.push_back(withoutTrailingBlanks(line));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool Lines::blankAt(std::size_t index) const { return index < lines_.size() && isBlank(lines_[index]); }

bool isBlank(std::string_view line) {
  for (const char c : line) {
    if (c != ' ' && c != '\t') return false;
  }
  return true;
}

// Powers of ten that a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::optional<double> readNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  std::size_t decimals = 0;
  std::uint64_t whole = 0;  // the digits as one whole number, while they fit
  while (i < text.size() && isDigit(text[i])) whole = whole * 10 + static_cast<std::uint64_t>(text[i++] - '0'), ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      whole = whole * 10 + static_cast<std::uint64_t>(text[i++] - '0');
      ++digits, ++decimals;
    }
  }
  if (digits == 0) return std::nullopt;
  // Up to 15 digits and no exponent, the digits and the power of ten are
  // doubles exactly, and one division rounds their quotient once, as the
  // library does: the same value, without its general routine. Where doubles
  // are computed wider than they are stored, the library reads them all.
  if (FLT_EVAL_METHOD == 0 && i == text.size() && digits <= 15) {
    const double value = static_cast<double>(whole) / kExactTens[decimals];
    return text[0] == '-' ? -value : value;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  // from_chars reads no '+', and reads the rest the same in every locale.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  double value = 0;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string quoted(std::string_view text) {
  // Plain text between single quotes; anything a terminal would not show as
  // text, quoted as file names are, so that no message splits or forges a line.
  std::string shown = quoteFileName(text);
  if (shown.size() == text.size()) return "'" + shown + "'";
  return shown;
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::size_t lastSeparator(std::string_view text, std::string_view separator) {
  const std::size_t colon = separator.find(':');
  std::size_t last = std::string_view::npos;
  for (std::size_t at = text.find(':', colon); at != std::string_view::npos; at = text.find(':', at + 1)) {
    if (text.compare(at - colon, separator.size(), separator) == 0) last = at - colon;
  }
  return last;
}

void failAt(const Lines& lines, std::size_t index, std::string_view part, std::string message) {
  throw InputError(index + 1, Lines::columnOf(lines[index], part), std::move(message));
}

void failAtLine(const Lines& lines, std::size_t index, std::string message) {
  if (index < lines.size()) throw InputError(index + 1, 1, std::move(message));
  if (lines.size() == 0) throw InputError(1, 1, std::move(message) + ": the printout ends");
  const std::size_t last = lines.size() - 1;
  throw InputError(last + 1, lines[last].size() + 1, std::move(message) + ": the printout ends");
}

void failAtEnd(const Lines& lines, const std::string& message) {
  // With no lines, at(0) gives "", so the column comes out as 1.
  const std::size_t line = lines.size() == 0 ? 1 : lines.size();
  throw InputError(line, lines.at(line - 1).size() + 1, message);
}

std::optional<std::size_t> readCount(std::string_view text) {
  // Eighteen digits stay below 10^18, so a 64-bit size_t cannot overflow. Leading zeros pass:
  // "007" is 7.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) {
    if (!isDigit(c)) return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

double numberAt(std::string_view line, std::string_view text, std::size_t lineNumber) {
  const std::optional<double> value = readNumber(text);
  if (!value || !std::isfinite(*value)) {
    throw InputError(lineNumber, Lines::columnOf(line, text), quoted(text) + " is not a number");
  }
  return *value;
}

// From one line to the next the level may rise by one or fall by any amount: 0, 1, 2, 0 is
// accepted, 0, 2 throws. A blank line at first gives an empty result.
std::vector<TreeLine> readTreeLines(const Lines& lines, std::size_t first, std::string_view marker) {
  std::vector<TreeLine> treeLines;
  for (std::size_t i = first; i < lines.size() && !isBlank(lines[i]); ++i) {
    TreeLine line{i, 0, lines[i]};
    // marker must not be empty, since an empty one would match forever. Cutting from the front
    // keeps text a view into its line, as failAt needs.
    while (startsWith(line.text, marker)) {
      line.text.remove_prefix(marker.size());
      ++line.level;
    }
    if (treeLines.empty() && line.level > 0) failAt(lines, i, line.text, "the tree's first line has level markers");
    if (!treeLines.empty() && line.level > treeLines.back().level + 1) {
      failAt(lines, i, line.text,
             "the level jumps from " + std::to_string(treeLines.back().level) + " to " + std::to_string(line.level) +
                 ": a line is missing above this one");
    }
    treeLines.push_back(line);
  }
  return treeLines;
}

std::string formatDiagnostic(std::string_view sourceName, const Diagnostic& d) {
  std::string out = quoteFileName(sourceName);
  out += ':';
  out += std::to_string(d.line);
  out += ':';
  out += std::to_string(d.column);
  out += ": error: ";
  out += d.message;
  return out;
}

}  // namespace quorvane::printout
