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
