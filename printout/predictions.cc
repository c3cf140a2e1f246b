// The learner's table of predictions. In the text form the columns are of
// fixed width, each value ending where its heading ends, so a class name cut
// short that holds spaces (`1:'build w`) is still one value; the CSV form
// gives each value a field of its own, and a distribution one field a class.

#include "printout/predictions.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printout/lines.h"

namespace quorvane::printout {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A value of a row and where it starts in its line.
struct Field {
  std::string_view text;
  std::size_t column = 0;
};

// The digits after the decimal point of a printed number.
std::size_t decimalsOf(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos) return 0;
  std::size_t digits = 0;
  for (std::size_t i = point + 1; i < text.size() && isDigit(text[i]); ++i) ++digits;
  return digits;
}

class PredictionReader {
 public:
  explicit PredictionReader(std::string_view text) : lines_(text) {}

  Predictions read() {
    std::size_t i = 0;
    while (i < lines_.size() && trimmed(lines_[i]).substr(0, 5) != "inst#") ++i;
    if (i == lines_.size()) failAtEnd(lines_, "no predictions: no heading line 'inst# actual predicted error ...'");
    readHeading(i);
    for (++i; i < lines_.size() && !isBlank(lines_[i]); ++i) readRow(i);
    for (; i < lines_.size(); ++i) {
      if (!isBlank(lines_[i])) failAtLine(lines_, i, "text after the table of predictions");
    }
    predictions_.decimals = decimalsSeen_ ? maxDecimals_ : 3;
    return std::move(predictions_);
  }

 private:
  void checkLine(std::size_t index) const {
    const std::size_t nul = lines_[index].find('\0');
    if (nul != std::string_view::npos) throw InputError(index + 1, nul + 1, "NUL byte in the predictions");
  }

  // `inst# actual predicted error [prediction|distribution]`, split at blanks
  // or, when it holds a comma, at commas.
  void readHeading(std::size_t index) {
    checkLine(index);
    const std::string_view line = lines_[index];
    csv_ = line.find(',') != std::string_view::npos;
    std::vector<Field> headings = csv_ ? csvFields(index) : blankFields(line);
    static constexpr std::string_view kFixed[] = {"inst#", "actual", "predicted", "error"};
    for (std::size_t k = 0; k < 4; ++k) {
      if (k >= headings.size()) failAt(lines_, index, line.substr(line.size()), "the heading ends before 'error'");
      if (headings[k].text != kFixed[k]) {
        throw InputError(index + 1, headings[k].column,
                         quoted(headings[k].text) + " where the heading has " + quoted(kFixed[k]));
      }
      ends_[k] = headings[k].column - 1 + headings[k].text.size();
    }
    if (headings.size() > 4) {
      if (headings[4].text == "distribution") {
        predictions_.distributions = true;
      } else if (headings[4].text == "prediction") {
        predictions_.probabilities = true;
      } else {
        throw InputError(index + 1, headings[4].column,
                         quoted(headings[4].text) + " is neither 'prediction' nor 'distribution'");
      }
    }
    // A CSV heading ends with empty fields, one for each further class.
    for (std::size_t k = 5; k < headings.size(); ++k) {
      if (!csv_ || !headings[k].text.empty()) {
        throw InputError(index + 1, headings[k].column, "a heading after " + quoted(headings[4].text));
      }
    }
  }

  std::vector<Field> blankFields(std::string_view line) const {
    std::vector<Field> fields;
    std::size_t at = 0;
    while (at < line.size()) {
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
      const std::size_t begin = at;
      while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
      if (at > begin) fields.push_back({line.substr(begin, at - begin), begin + 1});
    }
    return fields;
  }

  // The fields of a CSV line, blanks at their ends dropped; a field quoted
  // with ' or " may hold commas.
  std::vector<Field> csvFields(std::size_t index) const {
    const std::string_view line = lines_[index];
    std::vector<Field> fields;
    std::size_t at = 0;
    for (;;) {
      const std::size_t begin = at;
      char quote = 0;
      while (at < line.size() && (quote != 0 || line[at] != ',')) {
        // A quote opens a field or a name after its class code (`2:'a, b'`).
        const std::string_view before = trimmed(line.substr(begin, at - begin));
        if (quote == 0 && (line[at] == '\'' || line[at] == '"') && (before.empty() || before.back() == ':')) {
          quote = line[at];
        } else if (line[at] == quote) {
          quote = 0;
        }
        ++at;
      }
      if (quote != 0) failAt(lines_, index, line.substr(begin), "a quote that does not end on its line");
      const std::string_view text = trimmed(line.substr(begin, at - begin));
      fields.push_back({text, text.empty() ? begin + 1 : Lines::columnOf(line, text)});
      if (fields.size() > kMaxPredictedClasses + 4) failAt(lines_, index, line.substr(at), "too many fields");
      if (at == line.size()) return fields;
      ++at;
    }
  }

  // A text row: the first three values end where their headings end.
  std::vector<Field> fixedFields(std::size_t index) const {
    const std::string_view line = lines_[index];
    std::vector<Field> fields;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t end = std::min(ends_[k], line.size());
      const std::string_view text = trimmed(line.substr(begin, end > begin ? end - begin : 0));
      fields.push_back({text, text.empty() ? begin + 1 : Lines::columnOf(line, text)});
      begin = std::max(begin, end);
    }
    // The rest: `+` where actual and predicted differ, then the error of a
    // number, the probability or the distribution.
    for (const Field& field : blankFields(line.substr(begin))) {
      fields.push_back({field.text, begin + field.column});
    }
    return fields;
  }

  void readRow(std::size_t index) {
    checkLine(index);
    const std::vector<Field> fields = csv_ ? csvFields(index) : fixedFields(index);
    PredictedRow row;
    row.line = index + 1;
    const Field& number = fields[0];
    const std::optional<std::size_t> count = readCount(number.text);
    const std::size_t expected = predictions_.rows.size() + 1;
    if (!count || *count != expected) {
      fail(index, number, quoted(number.text) + " where row " + std::to_string(expected) + " was expected");
    }
    if (fields.size() < 3) fail(index, lastOf(index), "the row ends before its predicted value");
    // A table with probabilities is one of classes; one without tells by its
    // first row.
    if (predictions_.rows.empty() && !predictions_.distributions && !predictions_.probabilities) {
      predictions_.numbers = isNumberTable(fields[1], fields[2]);
    }
    std::size_t next = 3;
    if (predictions_.numbers) {
      row.actualNumber = numberOf(index, fields[1], false);
      row.predictedNumber = numberOf(index, fields[2], true);
      // The error column: a number, `?`, or empty in CSV.
      if (next < fields.size()) ++next;
    } else {
      row.actual = codeOf(index, fields[1]);
      row.predicted = codeOf(index, fields[2]);
      if (next < fields.size() && fields[next].text == "+") {
        row.error = true;
        ++next;
      } else if (csv_ && next < fields.size() && fields[next].text.empty()) {
        ++next;
      }
      next = readTail(index, fields, next, row);
    }
    if (next < fields.size()) fail(index, fields[next], "text after the row's last value");
    predictions_.rows.push_back(std::move(row));
  }

  // The probability or the distribution from `next` on; the index after it.
  std::size_t readTail(std::size_t index, const std::vector<Field>& fields, std::size_t next, PredictedRow& row) {
    row.probability = NAN;
    if (next >= fields.size()) return next;
    if (predictions_.probabilities) {
      row.probability = numberOf(index, fields[next], true);
      return next + 1;
    }
    if (!predictions_.distributions) return next;
    std::vector<Field> parts;
    if (csv_) {
      parts.assign(fields.begin() + static_cast<std::ptrdiff_t>(next), fields.end());
      next = fields.size();
    } else {
      parts = commaParts(index, fields[next]);
      ++next;
    }
    for (Field part : parts) {
      if (!part.text.empty() && part.text[0] == '*') {
        part.text.remove_prefix(1);
        ++part.column;
      }
      row.distribution.push_back(numberOf(index, part, true));
    }
    if (width_ == 0) width_ = row.distribution.size();
    if (row.distribution.size() != width_) {
      fail(index, parts.front(), "a distribution of " + std::to_string(row.distribution.size()) +
                                     " classes where the rows before have " + std::to_string(width_));
    }
    return next;
  }

  std::vector<Field> commaParts(std::size_t index, const Field& field) const {
    std::vector<Field> parts;
    std::size_t begin = 0;
    for (;;) {
      const std::size_t comma = field.text.find(',', begin);
      const std::size_t end = comma == std::string_view::npos ? field.text.size() : comma;
      parts.push_back({field.text.substr(begin, end - begin), field.column + begin});
      if (comma == std::string_view::npos) return parts;
      if (parts.size() >= kMaxPredictedClasses) {
        fail(index, parts.back(), "more than " + std::to_string(kMaxPredictedClasses) + " classes");
      }
      begin = comma + 1;
    }
  }

  // A table of numbers prints bare numbers where one of classes prints
  // `CODE:NAME`; `?` tells nothing, and a first row of two is taken for one of
  // classes.
  static bool isNumberTable(const Field& actual, const Field& predicted) {
    for (const Field* field : {&actual, &predicted}) {
      if (field->text == "?") continue;
      return field->text.find(':') == std::string_view::npos;
    }
    return false;
  }

  std::size_t codeOf(std::size_t index, const Field& field) const {
    if (field.text == "?") return 0;
    const std::size_t colon = field.text.find(':');
    const std::optional<std::size_t> code = readCount(field.text.substr(0, colon));
    if (colon == std::string_view::npos || !code || *code == 0) {
      fail(index, field, quoted(field.text) + " is no class written CODE:NAME (code from 1) or '?'");
    }
    return *code;
  }

  double numberOf(std::size_t index, const Field& field, bool printedPrecision) {
    if (field.text == "?") return NAN;
    const double value = numberAt(lines_[index], field.text, index + 1);
    if (printedPrecision && field.text.find('.') != std::string_view::npos) {
      decimalsSeen_ = true;
      maxDecimals_ = std::max(maxDecimals_, decimalsOf(field.text));
    }
    return value;
  }

  Field lastOf(std::size_t index) const { return {lines_[index].substr(lines_[index].size()), lines_[index].size() + 1}; }

  [[noreturn]] void fail(std::size_t index, const Field& field, std::string message) const {
    throw InputError(index + 1, field.column, std::move(message));
  }

  Lines lines_;
  Predictions predictions_;
  bool csv_ = false;
  std::size_t ends_[4] = {};  ///< where each fixed heading ends (0-based, one past)
  std::size_t width_ = 0;     ///< the classes of a distribution, once a row has one
  bool decimalsSeen_ = false;
  std::size_t maxDecimals_ = 0;
};

}  // namespace

Predictions readPredictions(std::string_view text) { return PredictionReader(text).read(); }

}  // namespace quorvane::printout
