#ifndef QUORVANE_PRINTOUT_MODEL_READER_H
#define QUORVANE_PRINTOUT_MODEL_READER_H

#include <string_view>
#include <vector>

#include "printout/lines.h"
#include "printout/model.h"

namespace quorvane::printout {

/// The model read, or the error that stopped reading. Success when `errors`
/// is empty; then the model has at least one member, every member at least
/// one node, and a model of classes at least one class.
struct ReadResult {
  Model model;
  std::vector<Diagnostic> errors;
  /// Where the printout cannot fix an answer and the model assumes or
  /// estimates it: one a kind, at the line that shows it. A model is still
  /// read; the caller says these before writing from it.
  std::vector<Diagnostic> warnings;
};

struct DataSet;

/// Facts the user gives that the printout may not show.
struct ReadFacts {
  /// The learner's options, read as the printout's `Options:` line would be;
  /// used when `optionsGiven`, in place of any the printout shows.
  std::string options;
  bool optionsGiven = false;
  /// The data set the model was trained on, or null: it fixes the order of
  /// classes, values and columns, and the ranges of numeric values.
  const DataSet* data = nullptr;
};

/// Reads a printout: the whole printout as the learner writes it (options,
/// title, model, statistics, evaluation), the same wrapped in a run's
/// information, or the model cut out alone. The whole model is read or the
/// printout is refused at a line: text after the model that reads as more of
/// a model is an error, and so is a model cut short.
ReadResult readModel(std::string_view text, const ReadFacts& facts = {});

}  // namespace quorvane::printout

#endif
