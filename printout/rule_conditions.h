#ifndef QUORVANE_PRINTOUT_RULE_CONDITIONS_H
#define QUORVANE_PRINTOUT_RULE_CONDITIONS_H

// What the readers of rule models share: a condition as the rule lists print
// one (`A <= 2.5`, `B = yes`), a list of them in parentheses joined by `and`,
// a rule printed a condition a line, a rule's counts `(W/E)` and the class
// its distribution gives.

#include <cstddef>
#include <functional>
#include <optional>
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

/// One line of a rule printed a condition a line, as its reader splits it:
/// the text it adds to the rule's printed text, its condition's (none for a
/// default rule), and on the rule's last line the text of its answer.
struct RuleLine {
  std::string_view printed;
  std::optional<std::string_view> condition;
  std::optional<std::string_view> answer;
};

/// Reads the lines of one rule from `at` to the one that holds its answer:
/// their printed texts joined by spaces into rule.printed, their conditions,
/// read as readCondition reads one, into rule.conditions. `split` splits the
/// line at `at` (true for the rule's first), throwing where it cannot. Throws
/// `unended` at a blank line or the end before the answer. Returns the
/// answer's text, `at` at its line.
std::string_view readRuleLines(const Lines& lines, std::size_t& at, Node& rule, MissingCondition missing,
                               ModelBuilder& builder, const std::string& unended,
                               const std::function<RuleLine(std::string_view line, bool first)>& split);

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
