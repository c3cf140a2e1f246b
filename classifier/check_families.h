#ifndef QUORVANE_CLASSIFIER_CHECK_FAMILIES_H
#define QUORVANE_CLASSIFIER_CHECK_FAMILIES_H

// What the self-test needs to know of the other tree families (alternating
// trees, leaves of class models): how far the printout's rounding of their
// numbers can move a row's probabilities.

#include <cstddef>

#include "printout/data_set.h"
#include "printout/model.h"

namespace quorvane::classifier {

/// The most by which the printout's rounding of the numbers an alternating
/// tree or a leaf's class model prints (prediction values, coefficients,
/// priors) can move any class's probability for row `row` of `data`, whose
/// columns hold every attribute of `model` (of an averaged ensemble of them,
/// the most of any member's); 0 for a model of another kind, for a vote, and
/// for a row the header answers without a rounded number.
double familyRounding(const printout::Model& model, const printout::DataSet& data, std::size_t row);

}  // namespace quorvane::classifier

#endif
