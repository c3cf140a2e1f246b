#ifndef QUORVANE_PRINTOUT_PREDICTIONS_H
#define QUORVANE_PRINTOUT_PREDICTIONS_H

// The learner's per-row predictions on a data set, as it prints them: a
// table headed `inst# actual predicted error` and `prediction` or
// `distribution`, in fixed-width columns or as CSV. Classes are written
// `CODE:NAME`, the name cut short; the 1-based code alone is read.

#include <cstddef>
#include <string_view>
#include <vector>

namespace quorvane::printout {

/// One row of predictions.
struct PredictedRow {
  std::size_t line = 0;       ///< where it was read (1-based)
  std::size_t actual = 0;     ///< the row's class code (1..); 0 when missing or for numbers
  std::size_t predicted = 0;  ///< the predicted class code (1..); 0 when the learner predicts none or for numbers
  /// Of a table of numbers: the row's number and the predicted one; NAN
  /// when missing (`?`).
  double actualNumber = 0;
  double predictedNumber = 0;
  bool error = false;  ///< marked `+`: actual and predicted differ
  /// The distribution in class-code order as printed; empty when the table
  /// prints none.
  std::vector<double> distribution;
  /// The predicted class's probability from a `prediction` column; NAN when
  /// not printed.
  double probability = 0;
};

/// A whole table of predictions.
struct Predictions {
  bool numbers = false;  ///< the learner predicts a number: rows hold numbers, not codes
  bool distributions = false;  ///< rows carry a whole distribution
  bool probabilities = false;  ///< rows carry the predicted class's probability
  /// The most decimals a printed probability or predicted number shows (3
  /// when none shows any): the printed precision.
  std::size_t decimals = 3;
  std::vector<PredictedRow> rows;
};

/// The most values a distribution may hold.
inline constexpr std::size_t kMaxPredictedClasses = 65536;

/// Reads `text`, the table with anything before its heading line (titles)
/// and blank lines after it. Throws InputError at the first line it cannot
/// read: no heading, a row out of turn (`inst#` counts 1, 2, ...), a class
/// not written `CODE:NAME`, a distribution of another width than the rows
/// before, text after the table.
Predictions readPredictions(std::string_view text);

}  // namespace quorvane::printout

#endif
