// PRISM-style rules: a title and a rule of `-`, then `If A = v`, one
// `   and B = w` line a condition more, the last ending ` then CLASS`.
//
//   If astigmatism = no
//      and tear-prod-rate = normal then soft
//   If tear-prod-rate = reduced then none
//
// The first rule that holds answers; none: no class. The learner compares a
// missing value as the attribute's first declared value.

#include <string>
#include <string_view>
#include <vector>

#include "printout/readers.h"
#include "printout/rule_conditions.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kIf = "If ";
constexpr std::string_view kAnd = "   and ";
constexpr std::string_view kThen = " then ";

}  // namespace

Tree readPrismRules(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  if (options.target == ReadOptions::Target::Number) {
    throw InputError(at + 1, 1, "'If ... then' rules whose evaluation is of a number: rules of classes were expected");
  }
  Tree tree;
  tree.kind = MemberKind::RuleList;
  tree.line = at + 1;
  const std::string_view rule = lines.at(at + 1);
  if (rule.size() < 3 || rule.find_first_not_of('-') != std::string_view::npos) {
    failAtLine(lines, at + 1, "expected a rule of '-' under the rules' title");
  }
  at += 2;
  while (at < lines.size() && !lines.blankAt(at)) {
    if (!startsWith(lines[at], kIf)) failAtLine(lines, at, "expected a rule 'If A = v', not " + quoted(lines[at]));
    Node node;
    node.leaf = true;
    node.line = at + 1;
    for (bool first = true;; first = false, ++at) {
      if (at >= lines.size() || lines.blankAt(at)) failAtLine(lines, at, "the rule ends without ' then CLASS'");
      const std::string_view line = lines[at];
      const std::string_view lead = first ? kIf : kAnd;
      if (!startsWith(line, lead)) {
        failAtLine(lines, at, "expected '" + std::string(lead) + "CONDITION' or ' then CLASS', not " + quoted(line));
      }
      node.printed = builder.keep(node.printed.empty() ? std::string(trimmed(line))
                                                     : std::string(node.printed) + ' ' + std::string(trimmed(line)));
      std::string_view text = line.substr(lead.size());
      const std::size_t then = text.rfind(kThen);
      const std::string_view condition = text.substr(0, then);
      node.conditions().push_back(readCondition(lines, at, condition, MissingCondition::FirstValue, builder));
      if (then == std::string_view::npos) continue;
      const std::string_view name = text.substr(then + kThen.size());
      node.classCode = builder.classCode(name, at + 1, Lines::columnOf(line, name));
      ++at;
      break;
    }
    tree.nodes.push_back(std::move(node));
  }
  if (tree.nodes.empty()) failAtLine(lines, at, "expected the first rule 'If A = v ... then CLASS'");
  endEachRule(tree.nodes);
  for (Node& node : tree.nodes) {
    node.distribution.assign(builder.model().classes.size(), 0.0);
    node.distribution[node.classCode - 1] = 1;
  }
  builder.model().kind = "'If A = v and ... then CLASS' rules, the first that holds answering";
  return tree;
}

}  // namespace quorvane::printout
