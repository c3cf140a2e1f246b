#ifndef QUORVANE_CLASSIFIER_CHECK_WRITER_H
#define QUORVANE_CLASSIFIER_CHECK_WRITER_H

// The self-test of a header: a C program that holds the rows of a data set
// and what the learner answered for each, runs every row through the
// header's text interface (NAME_clear, NAME_set) and its answers
// (NAME_classify and NAME_distribution, or NAME_predict), and prints how many
// agree.

#include <string>
#include <string_view>

#include "classifier/check_plan.h"

namespace quorvane::classifier {

/// The inputs' names as the user gave them: for the program's first comment
/// and its summary.
struct CheckSources {
  std::string_view printout;
  std::string_view data;
  std::string_view predictions;  ///< empty without predictions
};

/// Writes the self-test of the header that `model` and `prefix` give (it
/// includes "PREFIX.h"): C99 and C++, output through printf alone, exit
/// status 0 only when every row agrees. `predictions` null: the expected
/// answers are the data set's class column (an accuracy report). Throws
/// CheckError where the inputs do not fit together.
std::string writeCheckProgram(const printout::Model& model, const printout::DataSet& data,
                              const printout::Predictions* predictions, std::string_view prefix,
                              const CheckSources& sources);

}  // namespace quorvane::classifier

#endif
