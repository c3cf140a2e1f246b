// Inputs told by their look before a reader is chosen: what is no printout
// (an empty input, a saved model in binary form), so that a refusal says
// what the input is, and the family of a rule model the learners print.

#include <optional>
#include <string>
#include <string_view>

#include "printout/readers.h"

namespace quorvane::printout {
namespace {

bool isRuleOfEquals(std::string_view line) {
  return line.size() >= 3 && line.find_first_not_of('=') == std::string_view::npos;
}

// Where a part of a printout ends: the text after a model, or a tree's
// totals.
bool endsPart(std::string_view line) {
  return startsWith(line, "Time taken to build model") || startsWith(line, "=== ") ||
         startsWith(line, "Number of Leaves") || startsWith(line, "Size of the tree") ||
         startsWith(line, "Size of the Tree");
}

// A rule's answer `...: CLASS (W/E)` of a decision list, as a tree's leaf
// line looks.
bool isAnswerLine(std::string_view line) {
  return !startsWith(line, "|") && line.find(": ") != std::string_view::npos && endsWith(line, ")");
}

// The family of rule model that the line at `i` shows, if it shows one.
std::optional<RuleFamily> ruleModelKind(const Lines& lines, std::size_t i, bool conjunctive) {
  const std::string_view line = lines[i];
  if ((startsWith(line, "(") && line.find(") => ") != std::string_view::npos) || startsWith(line, " => ")) {
    // A conjunctive rule is the line under its title's rule of `-`; a rule
    // list's rules follow a rule of `=` and a blank line.
    const std::string_view above = i > 0 ? lines[i - 1] : std::string_view();
    if (conjunctive || (above.size() >= 3 && above.find_first_not_of('-') == std::string_view::npos)) {
      return RuleFamily::Conjunctive;
    }
    return RuleFamily::RuleList;
  }
  if (startsWith(line, " ") && startsWith(trimmed(line), "Except (")) {
    return RuleFamily::RippleDown;
  }
  if (startsWith(line, "If ") &&
      (line.find(" then ") != std::string_view::npos || startsWith(lines.at(i + 1), "   and "))) {
    return RuleFamily::Prism;
  }
  // A rule's answer, a blank line and another rule (a tree ends at its
  // first blank line), or a list of its last rule alone.
  const std::string_view after = lines.at(i + 2);
  const bool ruleAfter = isAnswerLine(line) && lines.blankAt(i + 1) &&
                         (startsWith(after, ": ") || endsWith(after, " AND") || isAnswerLine(after));
  const bool lastAlone = startsWith(line, ": ") && lines.blankAt(i + 1) && startsWith(after, "Number of Rules");
  if ((endsWith(line, " AND") && !startsWith(line, "|") && !isBlank(lines.at(i + 1))) || ruleAfter || lastAlone) {
    return RuleFamily::DecisionList;
  }
  // Under `ATTRIBUTE:` or another indented line of the rules.
  const std::string_view before = i > 0 ? lines[i - 1] : std::string_view();
  if (oneRuleArrow(line) != std::string_view::npos &&
      (endsWith(before, ":") || startsWith(before, "\t") || startsWith(before, " "))) {
    return RuleFamily::OneRule;
  }
  if (line == "Decision Table:") return RuleFamily::DecisionTable;
  return std::nullopt;
}

}  // namespace

void refuseOtherInputs(std::string_view text) {
  if (startsWith(text, "\xAC\xED")) {
    throw InputError(1, 1, "a binary model file (a saved model), not the model's printout: print the model as text");
  }
  if (startsWith(text, "\x1F\x8B") || startsWith(text, "PK\x03\x04")) {
    throw InputError(1, 1, "a compressed file, not a printout: give the printout as text");
  }
  if (startsWith(text, "\xEF\xBB\xBF")) text.remove_prefix(3);
  if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    throw InputError(1, 1, "an empty input: no printout");
  }
}

namespace {

// `line` trimmed starts with `prefix`.
bool opensWith(std::string_view line, std::string_view prefix) { return startsWith(trimmed(line), prefix); }

// What the line at `i` shows of a model that is no tree and no rule model,
// by the fixed lines and table heads of its printout: nothing when it shows
// none.
std::optional<std::string> otherModelKind(const Lines& lines, std::size_t i) {
  const std::string_view line = lines[i];
  if (opensWith(line, "Kernel used:") || line.find("K(x,y) = ") != std::string_view::npos) {
    return "a support-vector machine (a kernel and the weights of its support vectors)";
  }
  if (opensWith(line, "Sigmoid Node ") || opensWith(line, "Linear Node ")) {
    return "a neural network (nodes, each with its inputs' weights and a threshold)";
  }
  if (line.find("nearest neighbour(s)") != std::string_view::npos) {
    return "a nearest-neighbour search (it answers from the training rows, which the printout does not hold)";
  }
  if (opensWith(line, "mean ") && opensWith(lines.at(i + 1), "std. dev.")) {
    return "a naive Bayes model (each attribute's mean and deviation, or counts, a class)";
  }
  if (opensWith(line, "Coefficients...") || opensWith(line, "Odds Ratios...")) {
    return "a logistic regression (coefficients a class)";
  }
  if (opensWith(line, "LogScore Bayes:")) return "a Bayes network (a table of probabilities a node)";
  // `class =` over terms `0.0491 * MYCT +`, one a line: a weighted sum.
  if (endsWith(line, " =") && line.find(" * ") == std::string_view::npos) {
    const std::string_view term = trimmed(lines.at(i + 1).empty() ? lines.at(i + 2) : lines.at(i + 1));
    if (term.find(" * ") != std::string_view::npos && endsWith(term, " +")) {
      return "a linear function (a weighted sum of the attributes)";
    }
  }
  return std::nullopt;
}

}  // namespace

void refuseOtherModelKinds(const Lines& lines, std::size_t at) {
  for (std::size_t i = at; i < lines.size() && !startsWith(lines[i], "Time taken to build model"); ++i) {
    if (const std::optional<std::string> kind = otherModelKind(lines, i)) {
      throw InputError(i + 1, 1, *kind + ": not a tree or a rule model, which is all this program reads");
    }
  }
}

std::optional<RuleFamily> findRuleModel(const Lines& lines, std::size_t at) {
  // Every family shows itself within the first lines of its part (its
  // title, a rule, a blank line, its first rule): no more are looked at, so
  // that an ensemble's members are not each read to its end.
  constexpr std::size_t kLinesLooked = 12;
  std::size_t end = at;
  bool conjunctive = false;  // its class distributions below the rule
  for (; end < lines.size() && end < at + kLinesLooked && !endsPart(lines[end]); ++end) {
    if (lines[end] == "Class distributions:" && lines.at(end + 1) == "Covered by the rule:") conjunctive = true;
  }
  for (std::size_t i = at; i < end; ++i) {
    if (isRuleOfEquals(lines[i]) || isBlank(lines[i])) continue;
    if (const std::optional<RuleFamily> family = ruleModelKind(lines, i, conjunctive)) return family;
  }
  return std::nullopt;
}

}  // namespace quorvane::printout
