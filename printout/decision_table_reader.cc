// Decision tables with their rules printed (`-R`): the search's report, then
// `Rules:`, a rule of `=`, the chosen attributes and the class as padded
// columns, a rule of `=`, one entry a line, a rule of `=`.
//
//   wage-increase-first-year       longterm-disability-assistance class
//   ===============================================================
//   '(-inf-2.65]'                  ?                              bad
//   '(2.65-inf)'                   yes                            good
//
// A numeric value goes into the printed interval (`(a-b]`: a < x <= b;
// `All`: any known value); an entry matches when every cell does (`?` only
// a missing value). A matched entry gives its class, whose share of the
// learner's distribution is the largest but not printed; no entry matched:
// the class priors, which only the confusion matrix's row sums hold.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/readers.h"
#include "printout/rule_conditions.h"

namespace quorvane::printout {
namespace {

bool isRuleOfEquals(std::string_view line) {
  return line.size() >= 3 && line.find_first_not_of('=') == std::string_view::npos;
}

std::string_view unquoted(std::string_view text) {
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') return text.substr(1, text.size() - 2);
  return text;
}

bool isInterval(std::string_view cell) {
  const std::string_view text = unquoted(cell);
  return text == "All" || (startsWith(text, "(") && (endsWith(text, "]") || endsWith(text, ")")));
}

// The length of the number at the start of `text`: a sign, digits, a
// fraction, an exponent; or `inf` with its sign.
std::size_t numberLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  if (text.substr(i, 3) == "inf") return i + 3;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && text[i] == '-') ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  return i;
}

// The conditions of an interval cell: `(a-b]` is a < x <= b, an end at
// infinity no condition; `All` any known value.
std::vector<Condition> intervalConditions(const Lines& lines, std::size_t index, std::string_view cell,
                                          std::size_t attribute) {
  const std::string_view line = lines[index];
  const std::string_view text = unquoted(cell);
  Condition condition;
  condition.attribute = attribute;
  if (text == "All") {
    condition.test = Test::LessEqual;
    condition.number = std::numeric_limits<double>::max();
    return {condition};
  }
  const std::string_view inner = text.substr(1, text.size() - 2);
  const std::size_t lowLength = numberLength(inner);
  if (lowLength == 0 || lowLength >= inner.size() || inner[lowLength] != '-') {
    failAt(lines, index, cell, "cannot read interval " + quoted(cell) + ": expected '(LOW-HIGH]'");
  }
  const std::string_view low = inner.substr(0, lowLength);
  const std::string_view high = inner.substr(lowLength + 1);
  std::vector<Condition> conditions;
  if (low != "-inf") {
    condition.test = Test::Greater;
    condition.number = numberAt(line, low, index + 1);
    conditions.push_back(condition);
  }
  if (high != "inf") {
    if (text.back() != ']') failAt(lines, index, cell, "an interval " + quoted(cell) + " open at a finite end");
    condition.test = Test::LessEqual;
    condition.number = numberAt(line, high, index + 1);
    conditions.push_back(condition);
  }
  return conditions;
}

// `  18  2 |  a = bad`: the row sums of the first confusion matrix after
// `at`, by class; empty when none is printed.
std::vector<std::pair<std::string_view, double>> matrixRowSums(const Lines& lines, std::size_t at) {
  std::vector<std::pair<std::string_view, double>> sums;
  for (std::size_t i = at; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t bar = line.find('|');
    const std::size_t equals = line.find(" = ", bar == std::string_view::npos ? 0 : bar);
    std::optional<double> sum = bar == std::string_view::npos || equals == std::string_view::npos ? std::nullopt
                                                                                                 : std::optional<double>(0.0);
    for (std::size_t k = 0; sum && k < bar;) {
      while (k < bar && line[k] == ' ') ++k;
      const std::size_t end = std::min(line.find(' ', k), bar);
      if (k >= bar) break;
      const std::optional<double> count = readNumber(line.substr(k, end - k));
      sum = count ? std::optional<double>(*sum + *count) : std::nullopt;
      k = end;
    }
    if (!sum) {
      if (!sums.empty()) break;
      continue;
    }
    sums.emplace_back(line.substr(equals + 3), *sum);
  }
  return sums;
}

}  // namespace

Tree readDecisionTable(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  Tree tree;
  tree.kind = MemberKind::RuleList;
  tree.line = at + 1;
  const std::size_t title = at;
  // The report of the search, up to `Rules:`.
  std::optional<std::size_t> counted;
  bool majority = false;
  for (++at; at < lines.size() && trimmed(lines[at]) != "Rules:"; ++at) {
    const std::string_view line = lines[at];
    if (startsWith(line, "Number of Rules : ")) counted = readCount(trimmed(line.substr(18)));
    if (trimmed(line) == "Non matches covered by Majority class.") majority = true;
    if (startsWith(line, "Non matches covered by") && !majority) {
      failAt(lines, at, line, "a decision table whose rows of no entry go to another learner: it is not printed");
    }
    if (startsWith(line, "Time taken") || startsWith(line, "=== ")) break;
  }
  if (at >= lines.size() || trimmed(lines[at]) != "Rules:") {
    throw InputError(title + 1, 1, "a decision table whose rules are not printed (print them with -R)");
  }
  if (!majority) failAtLine(lines, title, "expected 'Non matches covered by Majority class.' in the table's report");
  if (!isRuleOfEquals(lines.at(at + 1))) failAtLine(lines, at + 1, "expected a rule of '=' under 'Rules:'");
  at += 2;
  // The columns start where their names do.
  const std::string_view heading = lines.at(at);
  std::vector<std::size_t> starts;
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < heading.size();) {
    while (i < heading.size() && heading[i] == ' ') ++i;
    if (i >= heading.size()) break;
    const std::size_t end = std::min(heading.find(' ', i), heading.size());
    starts.push_back(i);
    names.push_back(heading.substr(i, end - i));
    i = end;
  }
  if (names.size() < 2) failAtLine(lines, at, "expected the table's columns: its attributes, then the class");
  const std::size_t headingIndex = at;
  if (!isRuleOfEquals(lines.at(at + 1))) failAtLine(lines, at + 1, "expected a rule of '=' under the columns");
  at += 2;
  std::vector<std::vector<std::string_view>> entries;
  std::vector<std::size_t> entryLines;
  for (; at < lines.size() && !isRuleOfEquals(lines[at]); ++at) {
    const std::string_view line = lines[at];
    if (isBlank(line)) failAtLine(lines, at, "the table's entries end without their rule of '='");
    std::vector<std::string_view> cells;
    for (std::size_t c = 0; c < starts.size(); ++c) {
      if (starts[c] > line.size()) failAtLine(lines, at, "an entry without a cell for " + quoted(names[c]));
      const std::size_t end = c + 1 < starts.size() ? std::min(starts[c + 1], line.size()) : line.size();
      const std::string_view cell = trimmed(line.substr(starts[c], end - starts[c]));
      if (cell.empty() || (c + 1 < starts.size() && starts[c + 1] <= line.size() && line[starts[c + 1] - 1] != ' ')) {
        failAt(lines, at, line.substr(std::min(starts[c], line.size())),
               "an entry whose cells are not under the columns' names");
      }
      cells.push_back(cell);
    }
    entries.push_back(std::move(cells));
    entryLines.push_back(at);
  }
  if (at >= lines.size()) failAtEnd(lines, "the printout ends inside the decision table");
  if (counted && *counted != entries.size()) {
    failAt(lines, at, lines[at], "the table has " + std::to_string(entries.size()) + " entries, but the printout counts " +
                                     std::to_string(*counted));
  }
  ++at;
  // Each attribute's kind from its cells: an interval makes it numeric.
  const std::size_t attributes = names.size() - 1;
  std::vector<std::size_t> codes(attributes);
  for (std::size_t c = 0; c < attributes; ++c) {
    bool numeric = false;
    for (const auto& cells : entries) numeric = numeric || isInterval(cells[c]);
    codes[c] = builder.attribute(names[c], numeric, headingIndex + 1, starts[c] + 1, starts[c] + 1);
    if (!numeric) builder.allowOtherValues(codes[c]);
  }
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::size_t index = entryLines[e];
    const std::string_view line = lines[index];
    Node rule;
    rule.leaf = true;
    rule.line = index + 1;
    rule.printed = builder.keep(line);
    for (std::size_t c = 0; c < attributes; ++c) {
      const std::string_view cell = entries[e][c];
      const bool numeric = builder.model().attributes[codes[c]].numeric;
      if (cell == "?") {
        Condition missing;
        missing.attribute = codes[c];
        missing.test = Test::Missing;
        rule.conditions().push_back(missing);
      } else if (numeric) {
        if (!isInterval(cell)) failAt(lines, index, cell, "expected an interval of " + quoted(names[c]) + ", not " + quoted(cell));
        for (const Condition& condition : intervalConditions(lines, index, cell, codes[c])) rule.conditions().push_back(condition);
      } else {
        Condition value;
        value.attribute = codes[c];
        value.values.push_back(builder.valueCode(codes[c], unquoted(cell), index + 1, Lines::columnOf(line, cell)));
        rule.conditions().push_back(value);
      }
    }
    const std::string_view klass = unquoted(entries[e].back());
    if (options.target == ReadOptions::Target::Number || readNumber(klass)) {
      failAt(lines, index, entries[e].back(), "a decision table of numbers: its entries' numbers are means it does not print");
    }
    rule.classCode = builder.classCode(klass, index + 1, Lines::columnOf(line, entries[e].back()));
    tree.nodes.push_back(std::move(rule));
  }
  // No entry matched: the class priors, from the confusion matrix's rows.
  const auto sums = matrixRowSums(lines, at);
  double total = 0;
  for (const auto& [name, sum] : sums) total += sum;
  if (total > 0) {
    Node priors;
    priors.leaf = true;
    priors.line = tree.line;
    priors.printed = "no entry: the class priors, the confusion matrix's row sums";
    std::vector<std::pair<std::size_t, double>> shares;
    for (const auto& [name, sum] : sums) shares.emplace_back(builder.classCode(name, tree.line, 1), sum / total);
    priors.distribution.assign(builder.model().classes.size(), 0.0);
    for (const auto& [code, share] : shares) priors.distribution[code - 1] = share;
    priors.classCode = firstLargestClass(priors.distribution);
    tree.nodes.push_back(std::move(priors));
  }
  for (Node& rule : tree.nodes) {
    if (!rule.distribution.empty()) continue;
    rule.distribution.assign(builder.model().classes.size(), 0.0);
    rule.distribution[rule.classCode - 1] = 1;
  }
  for (Node& rule : tree.nodes) rule.distribution.resize(builder.model().classes.size(), 0.0);
  endEachRule(tree.nodes);
  Model& model = builder.model();
  model.boundedDistributions = true;
  if (options.warnings != nullptr) {
    options.warnings->add("bounded distributions", entryLines.empty() ? tree.line : entryLines.front() + 1, 1,
                          "a decision table prints no entry's class distribution: the header gives an entry's class "
                          "all of it, where the learner gives that class the largest share of one it does not print",
                          "The decision table prints no entry's class distribution: an entry's class gets all of it "
                          "here, the largest share in the learner's.");
  }
  model.kind = "a decision table: its entries' cells matched in turn, the class priors where none matches";
  return tree;
}

}  // namespace quorvane::printout
