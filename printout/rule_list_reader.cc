// Rule lists whose conditions are printed in parentheses, joined by `and`:
//
//   RIPPER-style lists, a title and a rule of `=`, one rule a line, the
//   last without conditions, then `Number of Rules : N`:
//     (petallength <= 1.9) => class=Iris-setosa (50.0/0.0)
//      => class=Iris-virginica (54.0/4.0)
//
//   ripple-down rules, a default class and its exceptions, indented 11
//   spaces at the first level and 9 more a level:
//     class = Iris-setosa  (150.0/100.0)
//                Except (petallength > 2.45) => class = Iris-versicolor  (67.0/0.0) [33.0/0.0]
//
//   a single conjunctive rule and the class distributions of the rows it
//   covers and of those it does not.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/caveats.h"
#include "printout/readers.h"
#include "printout/rule_conditions.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kArrow = " => ";
constexpr std::string_view kRuleCount = "Number of Rules : ";

// The decimals of a number as printed; 0 for one with an exponent, which is
// printed in full.
std::size_t decimalsOf(std::string_view number) {
  const std::size_t point = number.find('.');
  if (point == std::string_view::npos || number.find_first_of("eE") != std::string_view::npos) return 0;
  return number.size() - point - 1;
}

// `(W/E)` at the end of `text` (after a space), and the text before it.
struct Counted {
  std::string_view head;
  RuleCounts counts;
};

Counted readCounted(const Lines& lines, std::size_t index, std::string_view text) {
  const std::size_t open = text.rfind(" (");
  if (open == std::string_view::npos || !endsWith(text, ")")) {
    failAt(lines, index, text, "expected the rule's counts '(W/E)' at the end of " + quoted(text));
  }
  return {text.substr(0, open), readRuleCounts(lines, index, text.substr(open + 2, text.size() - open - 3))};
}

// `class=V` (or `class = V`): the class's attribute, then the class.
struct ClassPart {
  std::string_view attribute;
  std::string_view value;
};

ClassPart readClassPart(const Lines& lines, std::size_t index, std::string_view text, std::string_view joint) {
  const std::size_t equals = text.find(joint);
  if (equals == std::string_view::npos || equals == 0 || equals + joint.size() >= text.size()) {
    failAt(lines, index, text,
           "expected the class as 'ATTRIBUTE" + std::string(joint) + "CLASS', not " + quoted(text));
  }
  return {text.substr(0, equals), text.substr(equals + joint.size())};
}

// The rules' class attribute is one: every rule names it alike.
void checkClassAttribute(const Lines& lines, std::size_t index, std::string_view name, std::string& expected) {
  if (expected.empty()) {
    expected = std::string(name);
  } else if (name != expected) {
    failAt(lines, index, name, "the class attribute " + quoted(name) + " after rules of " + quoted(expected));
  }
}

bool isRuleOf(std::string_view line, char c) {
  return line.size() >= 3 && line.find_first_not_of(c) == std::string_view::npos;
}

// A title, and its rule of `c`, then a blank line: the index of the line
// after them.
std::size_t skipTitle(const Lines& lines, std::size_t at, char c) {
  if (!isRuleOf(lines.at(at + 1), c)) {
    failAtLine(lines, at + 1, std::string("expected a rule of '") + c + "' under the title");
  }
  at += 2;
  while (lines.blankAt(at)) ++at;
  return at;
}

// `Number of Rules : N` (or the ripple-down count), after the rules.
void checkRuleCount(const Lines& lines, std::size_t& at, std::string_view label, std::size_t rules) {
  while (lines.blankAt(at)) ++at;
  if (!startsWith(lines.at(at), label)) {
    failAtLine(lines, at, "expected " + quoted(std::string(label) + "N") + " after the last rule");
  }
  const std::string_view line = lines[at];
  const std::string_view text = trimmed(line.substr(label.size()));
  const std::optional<std::size_t> count = readCount(text);
  if (!count) failAt(lines, at, text, quoted(text) + " is not a count");
  if (*count != rules) {
    failAt(lines, at, text,
           "the list has " + std::to_string(rules) + " rules, but the printout counts " + std::to_string(*count));
  }
  ++at;
}

// Each rule's distribution from its counts, once every class is met, and
// its class the first largest.
void setDistributions(Tree& tree, const std::vector<RuleCounts>& counts, std::size_t classes) {
  for (std::size_t r = 0; r < tree.nodes.size(); ++r) {
    Node& rule = tree.nodes[r];
    rule.distribution = ruleDistribution(rule.classCode, counts[r], classes);
    rule.classCode = firstLargestClass(rule.distribution);
  }
}

// The cells of a line of the class distributions: apart by tabs, or by the
// spaces an editor expanded them to where the line holds no tab.
std::vector<std::string_view> cells(std::string_view line) {
  const std::string_view apart = line.find('\t') != std::string_view::npos ? "\t" : " ";
  std::vector<std::string_view> found;
  for (std::size_t i = 0; i < line.size();) {
    const std::size_t end = std::min(line.find_first_of(apart, i), line.size());
    if (end > i) found.push_back(line.substr(i, end - i));
    i = end + 1;
  }
  return found;
}

void refuseNumbers(const ReadOptions& options, std::size_t at, const std::string& what) {
  if (options.target == ReadOptions::Target::Number) {
    throw InputError(at + 1, 1, what + " whose evaluation is of a number: a rule list of classes was expected");
  }
}

}  // namespace

Tree readRuleList(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  refuseNumbers(options, at, "a rule list");
  Tree tree;
  tree.kind = MemberKind::RuleList;
  tree.line = at + 1;
  at = skipTitle(lines, at, '=');
  std::vector<RuleCounts> counts;
  std::string classAttribute;
  bool last = false;
  for (; at < lines.size() && !lines.blankAt(at); ++at) {
    const std::string_view line = lines[at];
    if (last) failAt(lines, at, line, "a line after the rule without conditions, which is the list's last");
    const std::size_t arrow = line.find(kArrow);
    if (arrow == std::string_view::npos) {
      failAt(lines, at, line, "expected a rule 'CONDITIONS => ATTRIBUTE=CLASS (W/E)', not " + quoted(line));
    }
    Node rule;
    rule.leaf = true;
    rule.line = at + 1;
    rule.printed = builder.keep(line);
    last = arrow == 0;
    if (!last) rule.conditions() = readConditionList(lines, at, line.substr(0, arrow), MissingCondition::Fails, builder);
    const Counted counted = readCounted(lines, at, line.substr(arrow + kArrow.size()));
    const ClassPart part = readClassPart(lines, at, counted.head, "=");
    checkClassAttribute(lines, at, part.attribute, classAttribute);
    rule.classCode = builder.classCode(part.value, at + 1, Lines::columnOf(line, part.value));
    counts.push_back(counted.counts);
    tree.nodes.push_back(std::move(rule));
  }
  if (!last) failAtLine(lines, at, "the rule list ends without its last rule ' => CLASS (W/E)', of no conditions");
  endEachRule(tree.nodes);
  setDistributions(tree, counts, builder.model().classes.size());
  checkRuleCount(lines, at, kRuleCount, tree.nodes.size());
  builder.model().kind = "a rule list: '(A <= x) and (B = v) => class=C (W/E)' a line, the first rule that holds answering";
  return tree;
}

Tree readRippleDown(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  refuseNumbers(options, at, "ripple-down rules");
  constexpr std::size_t kFirstIndent = 11;
  constexpr std::size_t kIndentStep = 9;
  constexpr std::string_view kExcept = "Except ";
  Tree tree;
  tree.kind = MemberKind::RuleList;
  tree.line = at + 1;
  tree.splitTolerance = 1e-6;
  at = skipTitle(lines, at, '-');
  std::string classAttribute;
  // The rules whose exceptions are still open, by level: rule index and level.
  std::vector<std::size_t> open;
  for (; at < lines.size() && !lines.blankAt(at); ++at) {
    const std::string_view line = lines[at];
    Node rule;
    rule.leaf = true;
    rule.line = at + 1;
    rule.printed = builder.keep(trimmed(line));
    std::string_view answer = line;
    if (tree.nodes.empty()) {
      if (line[0] == ' ') failAt(lines, at, trimmed(line), "expected the default rule 'ATTRIBUTE = CLASS  (W/E)' first");
    } else {
      const std::size_t indent = line.find_first_not_of(' ');
      const std::string_view text = line.substr(indent);
      if (indent < kFirstIndent || (indent - kFirstIndent) % kIndentStep != 0 || !startsWith(text, kExcept)) {
        failAt(lines, at, text,
               "expected an exception 'Except (...) => ATTRIBUTE = CLASS  (W/E) [W/E]', indented 11 spaces at the "
               "first level and 9 more a level");
      }
      const std::size_t level = (indent - kFirstIndent) / kIndentStep + 1;
      if (level > open.size()) {
        failAt(lines, at, text,
               "an exception " + std::to_string(level - (open.size() - 1)) +
                   " levels below the rule above it: an exception is one level below the rule it excepts");
      }
      while (open.size() > level) {
        tree.nodes[open.back()].end = tree.nodes.size();
        open.pop_back();
      }
      const std::size_t arrow = text.find(kArrow);
      if (arrow == std::string_view::npos) {
        failAt(lines, at, text, "expected 'Except CONDITIONS => ATTRIBUTE = CLASS  (W/E) [W/E]', not " + quoted(text));
      }
      rule.conditions() =
          readConditionList(lines, at, text.substr(kExcept.size(), arrow - kExcept.size()), MissingCondition::Fails, builder);
      answer = text.substr(arrow + kArrow.size());
      // The counts on the held-out rows, after the rule's own.
      const std::size_t heldOut = answer.rfind(" [");
      if (heldOut == std::string_view::npos || !endsWith(answer, "]")) {
        failAt(lines, at, answer, "expected the held-out counts '[W/E]' at the end of " + quoted(answer));
      }
      readRuleCounts(lines, at, answer.substr(heldOut + 2, answer.size() - heldOut - 3));
      answer = answer.substr(0, heldOut);
    }
    const Counted counted = readCounted(lines, at, answer);
    const ClassPart part = readClassPart(lines, at, withoutTrailingBlanks(counted.head), " = ");
    checkClassAttribute(lines, at, part.attribute, classAttribute);
    rule.classCode = builder.classCode(part.value, at + 1, Lines::columnOf(line, part.value));
    open.push_back(tree.nodes.size());
    tree.nodes.push_back(std::move(rule));
  }
  if (tree.nodes.empty()) failAtLine(lines, at, "expected the default rule 'ATTRIBUTE = CLASS  (W/E)'");
  for (const std::size_t r : open) tree.nodes[r].end = tree.nodes.size();
  for (Node& rule : tree.nodes) {
    rule.distribution.assign(builder.model().classes.size(), 0.0);
    rule.distribution[rule.classCode - 1] = 1;
  }
  checkRuleCount(lines, at, "Total number of rules (incl. the default rule): ", tree.nodes.size());
  builder.model().kind =
      "ripple-down rules: a default class and 'Except (...) => CLASS' exceptions, the deepest that holds answering";
  return tree;
}

Tree readConjunctiveRule(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  refuseNumbers(options, at, "a single conjunctive rule");
  Tree tree;
  tree.kind = MemberKind::RuleList;
  tree.line = at + 1;
  tree.splitTolerance = 1e-6;
  at = skipTitle(lines, at, '-');
  const std::string_view line = lines.at(at);
  const std::size_t arrow = line.find(kArrow);
  if (arrow == std::string_view::npos) failAtLine(lines, at, "expected the rule 'CONDITIONS => ATTRIBUTE = CLASS'");
  Node covered;
  covered.leaf = true;
  covered.line = at + 1;
  covered.printed = builder.keep(line);
  if (arrow > 0) covered.conditions() = readConditionList(lines, at, line.substr(0, arrow), MissingCondition::Fails, builder);
  // The class the rule prints is its distribution's: read from that.
  readClassPart(lines, at, line.substr(arrow + kArrow.size()), " = ");
  const std::size_t ruleLine = at;
  ++at;
  while (lines.blankAt(at)) ++at;
  if (lines.at(at) != "Class distributions:") {
    failAtLine(lines, ruleLine,
               "a conjunctive rule printed without its class distributions (a rule of a number): its answers are not "
               "printed");
  }
  ++at;
  // `Covered by the rule:` and `Not covered by the rule:`, each a line of the
  // classes (tab after each) and a line of their shares.
  Node others;
  others.leaf = true;
  for (Node* rule : {&covered, &others}) {
    const std::string_view heading = rule == &covered ? "Covered by the rule:" : "Not covered by the rule:";
    while (lines.blankAt(at)) ++at;
    if (lines.at(at) != heading) failAtLine(lines, at, "expected " + quoted(heading));
    if (rule == &others) {
      others.line = at + 1;
      others.printed = "not covered by the rule";
    }
    const std::string_view names = lines.at(at + 1);
    const std::string_view shares = lines.at(at + 2);
    std::vector<std::size_t> codes;
    std::vector<double> values;
    for (const std::string_view name : cells(names)) {
      codes.push_back(builder.classCode(name, at + 2, Lines::columnOf(names, name)));
    }
    std::size_t decimals = 0;
    for (const std::string_view share : cells(shares)) {
      values.push_back(numberAt(shares, share, at + 3));
      decimals = std::max(decimals, decimalsOf(share));
    }
    if (decimals > 0 && options.warnings != nullptr) warnRoundedDistributions(*options.warnings, at + 3, decimals);
    if (codes.empty() || values.size() != codes.size()) {
      failAtLine(lines, at + 2, "expected one share a class, tab after tab, under the classes");
    }
    builder.markClassesDeclared();
    rule->distribution.assign(builder.model().classes.size(), 0.0);
    for (std::size_t k = 0; k < codes.size(); ++k) rule->distribution[codes[k] - 1] = values[k];
    rule->classCode = firstLargestClass(rule->distribution);
    at += 3;
  }
  tree.nodes.push_back(std::move(covered));
  tree.nodes.push_back(std::move(others));
  endEachRule(tree.nodes);
  builder.model().kind =
      "a single conjunctive rule: its class distributions of the rows covered by the rule and of those not";
  return tree;
}

}  // namespace quorvane::printout
