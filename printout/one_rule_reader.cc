// One-attribute rules: the attribute, then a value or an interval a line
// and the class it gives, optionally the class of a missing value, then the
// count of training rows it gets right.
//
//   wage-increase-first-year:
//   	< 2.9	-> bad
//   	>= 2.9	-> good
//   	?	-> good
//   (48/57 instances correct)
//
// The first interval whose `< NUM` holds answers, else the `>=` one; a
// missing value without a `?` line gets the first declared class.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/readers.h"
#include "printout/rule_conditions.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kArrow = "-> ";

}  // namespace

std::size_t oneRuleArrow(std::string_view line) {
  if (line.empty() || (line[0] != '\t' && line[0] != ' ')) return std::string_view::npos;
  // A tab before the arrow, or the spaces an editor expanded it to.
  for (std::size_t at = line.find(kArrow); at != std::string_view::npos; at = line.find(kArrow, at + 1)) {
    if (at > 0 && (line[at - 1] == '\t' || line[at - 1] == ' ')) return at;
  }
  return std::string_view::npos;
}

Tree readOneRule(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  if (options.target == ReadOptions::Target::Number) {
    throw InputError(at + 1, 1, "one-attribute rules whose evaluation is of a number: rules of classes were expected");
  }
  Tree tree;
  tree.kind = MemberKind::RuleList;
  tree.line = at + 1;
  const std::string_view title = lines[at];
  if (title.size() < 2 || title.back() != ':') failAtLine(lines, at, "expected the rules' attribute 'ATTRIBUTE:'");
  const std::string_view name = title.substr(0, title.size() - 1);
  // The classes the printout declares before the rules (its confusion matrix):
  // class 1 is the first declared.
  const bool declared = !builder.model().classes.empty();
  std::optional<bool> numeric;
  std::size_t attribute = 0;
  bool missingLine = false;
  bool upper = false;  // the `>=` interval, the last, is read
  for (++at; at < lines.size() && (startsWith(lines[at], "\t") || startsWith(lines[at], " ")); ++at) {
    const std::string_view line = lines[at];
    const std::string_view body = trimmed(line);
    const std::size_t arrow = oneRuleArrow(line);
    if (arrow == std::string_view::npos) {
      failAt(lines, at, body, "expected '\\tVALUE\\t-> CLASS' or an interval, not " + quoted(body));
    }
    const std::string_view label = trimmed(line.substr(0, arrow));
    const std::string_view answer = line.substr(arrow + kArrow.size());
    if (label.empty()) failAt(lines, at, body, "a rule without its value or interval before '-> '");
    if (answer.empty()) failAt(lines, at, line.substr(arrow), "a rule without its class after '-> '");
    if (missingLine) failAt(lines, at, label, "a line after the '?' line, which is the rules' last");
    if (upper && label != "?") failAt(lines, at, label, "a line after the '>=' interval, the last but for '?'");
    Node rule;
    rule.leaf = true;
    rule.line = at + 1;
    // As printed but for the tab, which an editor may have expanded.
    rule.printed = builder.keep(std::string(label) + " -> " + std::string(answer));
    Condition condition;
    if (label == "?") {
      condition.test = Test::Missing;
      missingLine = true;
    } else {
      const bool interval = startsWith(label, "< ") || startsWith(label, ">= ");
      if (!numeric) {
        numeric = interval;
        attribute = builder.attribute(name, interval, tree.line, 1, 1);
      } else if (*numeric != interval) {
        failAt(lines, at, label, interval ? "an interval among values" : "a value among intervals");
      }
      if (interval) {
        upper = startsWith(label, ">= ");
        condition.test = upper ? Test::GreaterEqual : Test::Less;
        condition.number = numberAt(line, trimmed(label.substr(upper ? 3 : 2)), at + 1);
      } else {
        condition.test = Test::In;
        condition.values.push_back(builder.valueCode(attribute, label, at + 1, Lines::columnOf(line, label)));
      }
    }
    condition.attribute = attribute;
    rule.conditions().push_back(condition);
    rule.classCode = builder.classCode(answer, at + 1, Lines::columnOf(line, answer));
    tree.nodes.push_back(std::move(rule));
  }
  if (!numeric) failAtLine(lines, at, "expected the values or intervals of " + quoted(name) + ", each '-> CLASS'");
  if (*numeric && !upper) failAtLine(lines, at, "the intervals end without the last, '>= NUM'");
  // `?` lines hold the attribute of the first value line.
  for (Node& rule : tree.nodes) rule.conditions().front().attribute = attribute;
  if (!missingLine && declared) {
    Node rule;
    rule.leaf = true;
    rule.line = tree.line;
    rule.printed = "a missing value: the first declared class";
    Condition condition;
    condition.attribute = attribute;
    condition.test = Test::Missing;
    rule.conditions().push_back(condition);
    rule.classCode = 1;
    tree.nodes.push_back(std::move(rule));
  }
  const std::string_view total = lines.at(at);
  if (!startsWith(total, "(") || !endsWith(total, " instances correct)")) {
    failAtLine(lines, at, "expected '(C/N instances correct)' after the rules");
  }
  ++at;
  endEachRule(tree.nodes);
  for (Node& rule : tree.nodes) {
    rule.distribution.assign(builder.model().classes.size(), 0.0);
    rule.distribution[rule.classCode - 1] = 1;
  }
  builder.model().kind = "one-attribute rules: a value or an interval of one attribute a line, '-> CLASS'";
  return tree;
}

}  // namespace quorvane::printout
