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
};

/// Reads a printout: the whole printout as the learner writes it (options,
/// title, model, statistics, evaluation), the same wrapped in a run's
/// information, or the model cut out alone. The whole model is read or the
/// printout is refused at a line: text after the model that reads as more of
/// a model is an error, and so is a model cut short.
ReadResult readModel(std::string_view text);

}  // namespace quorvane::printout

#endif
