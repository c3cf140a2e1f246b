#ifndef QUORVANE_PRINTOUT_CAVEATS_H
#define QUORVANE_PRINTOUT_CAVEATS_H

// What a printout cannot fix, after its model is read: the order of the data
// set's columns, classes and values, the mass of misclassified rows that no
// class is named for, and numbers rounded in print. Each either takes the
// fact from where it is given (a run's attribute list, a data set) or warns
// at the line that shows the loss.

#include <string>
#include <vector>

#include "printout/data_set.h"
#include "printout/lines.h"
#include "printout/model.h"
#include "printout/readers.h"

namespace quorvane::printout {

/// Records the data set's columns, as a run's `Attributes:` list names them,
/// in the model (Model::columns, Attribute::column); does nothing when
/// `columns` is empty or lacks an attribute the model uses.
void useColumnOrder(const std::vector<std::string>& columns, Model& model);

/// The classes `data` declares for `model` (the values of its class
/// column), in declared order; empty for a model of a number. Throws as
/// applyDataSet does when no column can hold the model's answers.
std::vector<std::string> declaredClasses(const DataSet& data, const Model& model);

/// Makes the model follow `data`: the columns as declared, each nominal
/// attribute's values and the classes in declared order (every declared
/// class present). Throws InputError at the model's line that names an
/// attribute or a value the data set does not declare, or uses an attribute
/// as the other kind.
void applyDataSet(const DataSet& data, const Lines& lines, Model& model);

/// Shares what `parts` (one a class) leave of 1 equally among the classes
/// but `own` (0-based); true when there was such a rest (more than two
/// classes, parts that sum to more than 0 and less than 1).
bool shareUnplaced(std::vector<double>& parts, std::size_t own);

/// Warns, once, that leaves' errors are of no class named (see below).
void warnUnplacedErrors(Warnings* warnings, std::size_t line, std::size_t classes);

/// Warns, once, at `line` that a rule's class distributions are printed
/// with `decimals` decimals (a single conjunctive rule's shares): its
/// probabilities can differ from the learner's by half a unit of the last.
void warnRoundedDistributions(Warnings& warnings, std::size_t line, std::size_t decimals);

/// In a model of more than two classes, a leaf's `(W/E)` does not say which
/// classes its E rows are of: that mass is shared equally among the leaf's
/// other classes, so that every distribution sums to 1, and a warning says
/// so at the first such leaf. Readers that know a leaf's printed class share
/// it themselves (shareUnplaced); this takes the leaf's class for it.
void shareUnplacedErrors(Model& model, Warnings& warnings);

/// Warns where numbers rounded in print can change an answer: a split point
/// equal to an ancestor's on the same attribute, or that leaves a branch no
/// value; leaf counts, leaf values and coefficients printed with few
/// decimals; with `data` (or null), split points with rows of the data set
/// within their rounding, and the largest change the coefficients' rounding
/// can make to a prediction.
void checkPrintedPrecision(const Model& model, const Lines& lines, const DataSet* data, Warnings& warnings);

}  // namespace quorvane::printout

#endif
