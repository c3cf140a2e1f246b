#ifndef QUORVANE_PRINTOUT_MODEL_CHECK_H
#define QUORVANE_PRINTOUT_MODEL_CHECK_H

#include "printout/model.h"

namespace quorvane::printout {

/// Checks that `model` has the form printout/model.h gives it: trees in
/// pre-order with consistent ends, codes, attributes, classes and linear
/// models in range, each attribute in a column of its own, every number
/// finite, every text a C string can hold.
/// Throws std::invalid_argument naming the first fault and where it lies (a
/// reader's fault: no header is better than a wrong one); returns when none.
void checkModel(const Model& model);

}  // namespace quorvane::printout

#endif
