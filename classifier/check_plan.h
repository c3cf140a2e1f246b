#ifndef QUORVANE_CLASSIFIER_CHECK_PLAN_H
#define QUORVANE_CLASSIFIER_CHECK_PLAN_H

// The self-test's plan, as plain data: the columns of a data set that a
// model reads, each row's values, and what the learner answered for each.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "printout/data_set.h"
#include "printout/lines.h"
#include "printout/model.h"
#include "printout/predictions.h"

namespace quorvane::classifier {

/// Where the data set or the predictions cannot be checked against the
/// model: a column the model needs and the data lacks, predictions of
/// another data set, a row count that differs.
class CheckError : public std::runtime_error {
 public:
  enum class Source { Data, Predictions };
  CheckError(Source source, printout::Diagnostic diagnostic)
      : std::runtime_error(diagnostic.message), source_(source), diagnostic_(std::move(diagnostic)) {}
  Source source() const { return source_; }
  const printout::Diagnostic& diagnostic() const { return diagnostic_; }

 private:
  Source source_;
  printout::Diagnostic diagnostic_;
};

/// The longest piece of a row's numbers: within the 4095 bytes of a string
/// literal that C99 compilers must take.
constexpr std::size_t kPieceSize = 4000;

/// A column of the data set the model reads.
struct UsedColumn {
  std::size_t data = 0;    // its index in the data set
  std::string attribute;   // as the printout names it
  bool coded = false;      // nominal in the data: its values by code
};

/// What the self-test holds, row by row, before any text of it is written.
struct Plan {
  std::vector<UsedColumn> coded;  // in the data's column order
  std::vector<UsedColumn> texts;  // numbers, in the data's column order
  std::size_t rows = 0;
  std::vector<std::size_t> codes;        // rows x coded: 0 missing, k the k-th value
  // Rows' numbers as text, comma-separated, `?` missing, in pieces of at
  // most kPieceSize bytes (a longer string literal is beyond what C99
  // compilers must take); a row begins a piece.
  std::vector<std::string> numberPieces;
  std::vector<std::size_t> firstPiece;  // of each row; empty when a piece is a row
  std::vector<std::size_t> lines;        // the data line of each row
  bool numbers = false;                  // the model predicts a number
  bool fromPredictions = false;          // else the data set's class column
  std::size_t decimals = 3;              // of the learner's printed probabilities or numbers
  std::size_t scale = 1000;              // 10^decimals
  // Classes: the header's class code each row must get (0: none; count + 1:
  // a class the header does not know), and its distribution in the header's
  // class order times `scale` (scale + 1: not printed) or the predicted
  // class's probability alone.
  std::vector<std::size_t> expectedClass;
  std::vector<std::size_t> shares;
  // The other tree families: how far the printout's rounding can move each
  // row's probabilities (familyRounding); and per row, whether a value of the
  // model's is missing, where the header may give no answer.
  std::vector<double> slack;
  bool anySlack = false;
  std::vector<std::size_t> incomplete;
  bool anyIncomplete = false;
  bool distributions = false;
  bool probabilities = false;
  // Numbers: what each row must get, and whether it is known; how far the
  // printout's own rounding of its numbers can move the header's answer.
  std::vector<double> expectedNumber;
  std::vector<bool> known;
  std::vector<double> rounding;
  bool valueLeaves = false;   // some leaf prints its number
  bool linearModels = false;  // some leaf names a linear model
  std::size_t leafDecimals = 0;
  std::size_t coefficientDecimals = 0;
  bool anyRounding = false;
};

/// The plan of the self-test of `model` on `data`, against `predictions`
/// (null: the data set's class column). Throws CheckError where the inputs
/// do not fit together.
Plan makeCheckPlan(const printout::Model& model, const printout::DataSet& data,
                   const printout::Predictions* predictions);

/// The shortest text that reads back as `value`.
std::string shortestText(double value);

}  // namespace quorvane::classifier

#endif
