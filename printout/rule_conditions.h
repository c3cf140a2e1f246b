#ifndef QUORVANE_PRINTOUT_RULE_CONDITIONS_H
#define QUORVANE_PRINTOUT_RULE_CONDITIONS_H

// What the readers of rule models share: a condition as the rule lists print
// one (`A <= 2.5`, `B = yes`), a list of them in parentheses joined by `and`,
// a rule's counts `(W/E)` and the class its distribution gives.

#include <cstddef>
#include <string_view>
#include <vector>

#include "printout/lines.h"
#include "printout/model.h"
#include "printout/model_builder.h"

namespace quorvane::printout {

/// `ATTR OP VALUE`, OP one of `<=` `>=` `<` `>` `=` `!=` with a space on each
/// side, inside the line at `index`: a number after an order test, a value
/// after `=` or `!=` (any value the printout never names is another known
/// one). Throws InputError at the text where it is no condition.
Condition readCondition(const Lines& lines, std::size_t index, std::string_view text, MissingCondition missing,
                        ModelBuilder& builder);

/// `(C1) and (C2) and ...`: the conditions of `text`, each read as
/// readCondition reads one. Throws where the text is no such list.
std::vector<Condition> readConditionList(const Lines& lines, std::size_t index, std::string_view text,
                                         MissingCondition missing, ModelBuilder& builder);

/// A rule's counts `W/E` (the text between the parentheses): the weight it
/// covers and the weight of it misclassified.
struct RuleCounts {
  double weight = 0;
  double errors = 0;
};

/// Reads `W/E` or `W` (no errors) at `text`, inside the line at `index`.
RuleCounts readRuleCounts(const Lines& lines, std::size_t index, std::string_view text);

/// The distribution of a rule of class `classCode` (1..) that covers `counts`,
/// one entry a class the model has now: (W - E) / W for its class and, where
/// the model has two classes, E / W for the other (with more the errors' class
/// is not printed: what the caveats share). 1 on its class for W = 0.
std::vector<double> ruleDistribution(std::size_t classCode, const RuleCounts& counts, std::size_t classes);

/// The first class (1..) with the largest entry of `distribution`; 0 when
/// none is above 0.
std::size_t firstLargestClass(const std::vector<double>& distribution);

/// Makes `rules` a flat list: every rule's end one past it.
void endEachRule(std::vector<Node>& rules);

}  // namespace quorvane::printout

#endif
