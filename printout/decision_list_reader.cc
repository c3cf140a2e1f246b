// Decision lists of partial trees: a title and a rule of `-`, then rules
// apart by blank lines, each a line a condition, all but the last ending in
// ` AND`, the last `COND: CLASS (W/E)`; the last rule `: CLASS (W/E)`; then
// `Number of Rules  : N`.
//
//   petalwidth <= 1.7 AND
//   petallength <= 4.9: Iris-versicolor (48.0/1.0)
//
//   : Iris-virginica (52.0/3.0)
//
// Tests read as a pruned tree's (`<=` with its split tolerance, `!=` for any
// other value). A row with a missing value at a condition of a rule it
// reaches is weighed by branch shares that the printout does not hold: no
// answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/readers.h"
#include "printout/rule_conditions.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kAnd = " AND";

}  // namespace

Tree readDecisionList(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  if (options.target == ReadOptions::Target::Number) {
    throw InputError(at + 1, 1, "a decision list whose evaluation is of a number: a list of classes was expected");
  }
  Tree tree;
  tree.kind = MemberKind::RuleList;
  tree.line = at + 1;
  tree.splitTolerance = 1e-6;
  const std::string_view rule = lines.at(at + 1);
  if (rule.size() < 3 || rule.find_first_not_of('-') != std::string_view::npos) {
    failAtLine(lines, at + 1, "expected a rule of '-' under the decision list's title");
  }
  at += 2;
  std::vector<RuleCounts> counts;
  bool last = false;
  while (!last) {
    while (lines.blankAt(at)) ++at;
    if (at >= lines.size() || startsWith(lines[at], "Number of Rules")) {
      failAtLine(lines, at, "the decision list ends without its last rule ': CLASS (W/E)'");
    }
    Node node;
    node.leaf = true;
    node.line = at + 1;
    // The condition lines up to the one with the answer.
    const std::string_view answer = readRuleLines(
        lines, at, node, MissingCondition::Unanswered, builder,
        "the rule ends without its answer 'CONDITION: CLASS (W/E)'", [&](std::string_view line, bool) {
          if (endsWith(line, kAnd)) return RuleLine{line, line.substr(0, line.size() - kAnd.size()), std::nullopt};
          const std::size_t colon = line.rfind(": ");
          if (colon == std::string_view::npos) {
            failAt(lines, at, line, "expected 'CONDITION AND' or 'CONDITION: CLASS (W/E)', not " + quoted(line));
          }
          if (colon > 0) return RuleLine{line, line.substr(0, colon), line.substr(colon + 2)};
          if (!node.conditions().empty()) failAt(lines, at, line, "a rule's last condition is missing before ': CLASS'");
          last = true;
          return RuleLine{line, std::nullopt, line.substr(2)};
        });
    const std::size_t open = answer.rfind(" (");
    if (open == std::string_view::npos || !endsWith(answer, ")")) {
      failAt(lines, at, answer, "expected 'CLASS (W/E)' after ': ', not " + quoted(answer));
    }
    const std::string_view name = answer.substr(0, open);
    node.classCode = builder.classCode(name, at + 1, Lines::columnOf(lines[at], name));
    counts.push_back(readRuleCounts(lines, at, answer.substr(open + 2, answer.size() - open - 3)));
    ++at;
    if (!last && !lines.blankAt(at)) failAtLine(lines, at, "expected a blank line after the rule's answer");
    tree.nodes.push_back(std::move(node));
  }
  endEachRule(tree.nodes);
  const std::size_t classes = builder.model().classes.size();
  for (std::size_t r = 0; r < tree.nodes.size(); ++r) {
    Node& node = tree.nodes[r];
    node.distribution = ruleDistribution(node.classCode, counts[r], classes);
    node.classCode = firstLargestClass(node.distribution);
  }
  while (lines.blankAt(at)) ++at;
  const std::string_view countLine = lines.at(at);
  const std::size_t colon = countLine.find(':');
  if (!startsWith(countLine, "Number of Rules") || colon == std::string_view::npos) {
    failAtLine(lines, at, "expected 'Number of Rules : N' after the last rule");
  }
  const std::string_view text = trimmed(countLine.substr(colon + 1));
  const std::optional<std::size_t> count = readCount(text);
  if (!count) failAt(lines, at, text, quoted(text) + " is not a count");
  if (*count != tree.nodes.size()) {
    failAt(lines, at, text,
           "the list has " + std::to_string(tree.nodes.size()) + " rules, but the printout counts " +
               std::to_string(*count));
  }
  ++at;
  builder.model().kind =
      "a decision list of partial trees' rules: 'A <= x AND' lines, rules apart by blank lines, ': CLASS (W/E)' last";
  return tree;
}

}  // namespace quorvane::printout
