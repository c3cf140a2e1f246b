#include "printout/rule_conditions.h"

#include <string>

namespace quorvane::printout {
namespace {

struct Operator {
  std::string_view text;
  Test test;
};

// Longer operators first, so that ` <= ` is not read as ` < `.
constexpr Operator kOperators[] = {{" <= ", Test::LessEqual}, {" >= ", Test::GreaterEqual}, {" != ", Test::NotIn},
                                   {" < ", Test::Less},       {" > ", Test::Greater},       {" = ", Test::In}};

}  // namespace

Condition readCondition(const Lines& lines, std::size_t index, std::string_view text, MissingCondition missing,
                        ModelBuilder& builder) {
  const std::string_view line = lines[index];
  std::size_t at = std::string_view::npos;
  const Operator* found = nullptr;
  for (const Operator& op : kOperators) {
    const std::size_t where = text.find(op.text);
    if (where != std::string_view::npos && (at == std::string_view::npos || where < at)) {
      at = where;
      found = &op;
    }
  }
  if (found == nullptr || at == 0 || at + found->text.size() >= text.size()) {
    failAt(lines, index, text.empty() ? line.substr(line.size()) : text,
           "cannot read condition " + quoted(text) + ": expected ATTRIBUTE OP VALUE, OP one of <= >= < > = !=");
  }
  const std::string_view name = text.substr(0, at);
  const std::string_view value = text.substr(at + found->text.size());
  const std::size_t operatorColumn = Lines::columnOf(line, text) + at + 1;
  Condition condition;
  condition.test = found->test;
  condition.missing = missing;
  if (found->test == Test::In || found->test == Test::NotIn) {
    condition.attribute = builder.attribute(name, false, index + 1, Lines::columnOf(line, name), operatorColumn);
    // A value the rules never name is another known value, which fails `=`.
    builder.allowOtherValues(condition.attribute);
    condition.values.push_back(builder.valueCode(condition.attribute, value, index + 1, Lines::columnOf(line, value)));
  } else {
    condition.attribute = builder.attribute(name, true, index + 1, Lines::columnOf(line, name), operatorColumn);
    condition.number = numberAt(line, value, index + 1);
  }
  return condition;
}

std::string_view readRuleLines(const Lines& lines, std::size_t& at, Node& rule, MissingCondition missing,
                               ModelBuilder& builder, const std::string& unended,
                               const std::function<RuleLine(std::string_view line, bool first)>& split) {
  std::string printed;
  for (bool first = true;; first = false, ++at) {
    if (at >= lines.size() || lines.blankAt(at)) failAtLine(lines, at, unended);
    const RuleLine line = split(lines[at], first);
    if (!printed.empty()) printed += ' ';
    printed += line.printed;
    if (line.condition) rule.conditions().push_back(readCondition(lines, at, *line.condition, missing, builder));
    if (line.answer) {
      rule.printed = builder.keep(printed);
      return *line.answer;
    }
  }
}

std::vector<Condition> readConditionList(const Lines& lines, std::size_t index, std::string_view text,
                                         MissingCondition missing, ModelBuilder& builder) {
  std::vector<Condition> conditions;
  constexpr std::string_view kAnd = ") and (";
  if (!startsWith(text, "(") || !endsWith(text, ")")) {
    failAt(lines, index, text, "expected conditions in parentheses '(A = v) and (B <= x)', not " + quoted(text));
  }
  std::string_view rest = text.substr(1, text.size() - 2);
  for (;;) {
    const std::size_t next = rest.find(kAnd);
    conditions.push_back(readCondition(lines, index, rest.substr(0, next), missing, builder));
    if (next == std::string_view::npos) break;
    rest = rest.substr(next + kAnd.size());
  }
  return conditions;
}

RuleCounts readRuleCounts(const Lines& lines, std::size_t index, std::string_view text) {
  const std::string_view line = lines[index];
  const std::size_t slash = text.find('/');
  RuleCounts counts;
  counts.weight = numberAt(line, text.substr(0, slash), index + 1);
  if (slash != std::string_view::npos) counts.errors = numberAt(line, text.substr(slash + 1), index + 1);
  if (counts.weight < 0 || counts.errors < 0 || counts.errors > counts.weight) {
    failAt(lines, index, text, "counts " + quoted(text) + " are not W/E with 0 <= E <= W");
  }
  return counts;
}

std::vector<double> ruleDistribution(std::size_t classCode, const RuleCounts& counts, std::size_t classes) {
  std::vector<double> distribution(classes, 0.0);
  if (counts.weight == 0) {
    distribution[classCode - 1] = 1;
    return distribution;
  }
  distribution[classCode - 1] = (counts.weight - counts.errors) / counts.weight;
  if (classes == 2) distribution[2 - classCode] = counts.errors / counts.weight;
  return distribution;
}

std::size_t firstLargestClass(const std::vector<double>& distribution) {
  std::size_t best = 0;
  for (std::size_t k = 0; k < distribution.size(); ++k) {
    if (distribution[k] > 0 && (best == 0 || distribution[k] > distribution[best - 1])) best = k + 1;
  }
  return best;
}

void endEachRule(std::vector<Node>& rules) {
  for (std::size_t i = 0; i < rules.size(); ++i) rules[i].end = i + 1;
}

}  // namespace quorvane::printout
