// Alternating trees: a root prediction `: VALUE`, then splitters of two
// branches `|  (k)A < NUM: VALUE` / `|  (k)A >= NUM: VALUE` (nominal `(k)A =
// V` / `(k)A != V`, or `= V` twice for a two-valued attribute), the
// prediction nodes under a branch one `|  ` deeper, before the splitter's
// second branch; then `Legend:` and the sizes.
//
//   two classes  one value a node, `Legend: -ve = C1, +ve = C2`: the sum s
//                gives P(C1) = 1/(1+e^s), P(C2) = 1/(1+e^-s), held as the
//                class sums -s/2 and s/2
//   more         one value a class `: 0,0,0`, `Legend: C1, C2, C3`, the class
//                sums as printed
//
// A node adds its values where every test on its path holds; a missing value
// holds no test, so it skips the splitter and everything under it.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/readers.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kMarker = "|  ";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// What a node line holds before its values are known to be of which class.
struct NodeText {
  std::size_t node = 0;
  std::size_t splitter = 0;  // k of `(k)`; 0 for the root
  std::string_view values;
  std::size_t line = 0;
  std::size_t valuesColumn = 0;
};

class AlternatingReader {
 public:
  AlternatingReader(const Lines& lines, ModelBuilder& builder) : lines_(lines), builder_(builder) {}

  Tree read(std::size_t& at, const ReadOptions& options) {
    tree_.kind = MemberKind::Alternating;
    tree_.line = at + 1;
    tree_.missing = MissingValues::Unanswered;
    if (!startsWith(lines_.at(at), ": ")) ++at;
    while (lines_.blankAt(at)) ++at;
    readNodes(at);
    readLegend(at);
    for (const NodeText& text : texts_) readValues(text);
    warnRoundedValues(options);
    tree_.scoreDecimals = roundedLine_ == 0 ? 0 : decimals_;
    readSizes(at);
    builder_.model().predictsNumber = false;
    return std::move(tree_);
  }

 private:
  void readNodes(std::size_t& at) {
    const std::string_view rootLine = lines_.at(at);
    if (!startsWith(rootLine, ": ")) {
      throw InputError(at + 1, 1, "expected the alternating tree's root ': VALUE'");
    }
    Node& root = tree_.nodes.emplace_back();
    root.line = at + 1;
    root.printed = builder_.keep(rootLine);
    texts_.push_back({0, 0, rootLine.substr(2), at + 1, 3});
    std::vector<std::size_t> open{0};  // the prediction node open at each level
    ++at;
    for (; at < lines_.size() && startsWith(lines_[at], kMarker); ++at) {
      std::string_view text = lines_[at];
      std::size_t level = 0;
      while (startsWith(text, kMarker)) {
        text.remove_prefix(kMarker.size());
        ++level;
      }
      const std::size_t lineNumber = at + 1;
      const std::size_t column = level * kMarker.size() + 1;
      if (level > open.size()) {
        throw InputError(lineNumber, open.size() * kMarker.size() + 1,
                         "level jumps from " + std::to_string(open.size() - 1) + " to " + std::to_string(level - 1) +
                             ": a splitter goes at most one level below the prediction node above it");
      }
      while (open.size() > level) close(open);
      const std::size_t index = tree_.nodes.size();
      Node& node = tree_.nodes.emplace_back();
      node.line = lineNumber;
      node.printed = builder_.keep(text);
      readBranch(text, index, lineNumber, column);
      open.push_back(index);
    }
    while (!open.empty()) close(open);
  }

  // Ends the prediction node open deepest, and checks that its splitters come
  // in pairs of branches of one attribute.
  void close(std::vector<std::size_t>& open) {
    const std::size_t index = open.back();
    open.pop_back();
    Node& node = tree_.nodes[index];
    node.end = tree_.nodes.size();
    node.leaf = node.end == index + 1;
    std::vector<std::size_t> children;
    for (std::size_t c = index + 1; c < node.end; c = tree_.nodes[c].end) children.push_back(c);
    for (std::size_t i = 0; i < children.size(); i += 2) {
      const Node& first = tree_.nodes[children[i]];
      if (i + 1 >= children.size() || splitterOf(children[i + 1]) != splitterOf(children[i])) {
        throw InputError(first.line, 1, "a splitter of one branch: each splitter '(k)' prints two, one after the other");
      }
      const Node& second = tree_.nodes[children[i + 1]];
      const bool numericPair = (first.test == Test::Less && second.test == Test::GreaterEqual) ||
                               (first.test == Test::GreaterEqual && second.test == Test::Less);
      const bool nominalPair = (first.test == Test::In && (second.test == Test::NotIn || second.test == Test::In));
      const bool same = first.attribute == second.attribute &&
                        (numericPair ? first.number == second.number
                                     : nominalPair && (second.test == Test::In ? first.values != second.values
                                                                               : first.values == second.values));
      if (!same) {
        throw InputError(second.line, 1,
                         "the splitter's second branch is not the other side of its first ('< t' and '>= t', '= v' "
                         "and '!= v', or '= v' and '= w' of a two-valued attribute)");
      }
    }
  }

  std::size_t splitterOf(std::size_t node) const {
    for (const NodeText& text : texts_) {
      if (text.node == node) return text.splitter;
    }
    return 0;
  }

  // `(k)A OP V: VALUES`.
  void readBranch(std::string_view text, std::size_t index, std::size_t line, std::size_t column) {
    const std::string cannot =
        "cannot read the splitter's branch: expected '(k)ATTRIBUTE OPERATOR VALUE: PREDICTION', the operator one of "
        "< >= = !=";
    std::size_t close = 1;
    while (close < text.size() && isDigit(text[close])) ++close;
    if (text.size() < 3 || text[0] != '(' || close == 1 || close >= text.size() || text[close] != ')') {
      throw InputError(line, column, cannot);
    }
    const std::optional<std::size_t> number = readCount(text.substr(1, close - 1));
    if (!number) throw InputError(line, column + 1, "a splitter's number of more than 18 digits");
    const std::size_t splitter = *number;
    const std::size_t colon = text.rfind(": ");
    if (colon == std::string_view::npos || colon < close) throw InputError(line, column, cannot);
    const std::string_view test = text.substr(close + 1, colon - close - 1);
    static constexpr std::string_view kOperators[] = {" >= ", " != ", " < ", " = "};
    std::size_t at = std::string_view::npos;
    std::string_view op;
    for (const std::string_view candidate : kOperators) {
      const std::size_t found = test.find(candidate);
      if (found != std::string_view::npos && found > 0 && found < at) {
        at = found;
        op = candidate;
      }
    }
    if (at == std::string_view::npos || at + op.size() >= test.size()) throw InputError(line, column, cannot);
    const std::size_t testColumn = column + close + 1;
    const std::string_view value = test.substr(at + op.size());
    const bool numeric = op == " < " || op == " >= ";
    Node& node = tree_.nodes[index];
    node.attribute = builder_.attribute(test.substr(0, at), numeric, line, testColumn, testColumn + at + 1);
    if (numeric) {
      node.test = op == " < " ? Test::Less : Test::GreaterEqual;
      node.number = numberAt(lines_[line - 1], value, line);
    } else {
      node.test = op == " = " ? Test::In : Test::NotIn;
      node.values = {builder_.valueCode(node.attribute, value, line, testColumn + at + op.size())};
      if (node.test == Test::NotIn) builder_.allowOtherValues(node.attribute);
    }
    texts_.push_back({index, splitter, text.substr(colon + 2), line, column + colon + 2});
  }

  // `Legend: -ve = C1, +ve = C2` or `Legend: C1, C2, C3`.
  void readLegend(std::size_t& at) {
    constexpr std::string_view kLegend = "Legend: ";
    const std::string_view line = lines_.at(at);
    if (!startsWith(line, kLegend)) {
      if (at >= lines_.size()) failAtEnd(lines_, "the printout ends before the alternating tree's 'Legend:' line");
      throw InputError(at + 1, 1, "expected the alternating tree's 'Legend:' line after its last splitter");
    }
    std::string_view rest = line.substr(kLegend.size());
    std::vector<std::string_view> names;
    while (!rest.empty()) {
      const std::size_t comma = rest.find(", ");
      names.push_back(rest.substr(0, comma));
      rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 2);
    }
    twoClass_ = names.size() == 2 && startsWith(names[0], "-ve = ") && startsWith(names[1], "+ve = ");
    if (twoClass_) {
      names[0].remove_prefix(6);
      names[1].remove_prefix(6);
    }
    if (names.size() < 2) throw InputError(at + 1, 1, "a legend of fewer than two classes");
    for (const std::string_view name : names) {
      codes_.push_back(builder_.classCode(name, at + 1, Lines::columnOf(line, name)));
    }
    legendLine_ = at + 1;
    ++at;
  }

  // The prediction values as printed (3 decimals) move each row's sums by up
  // to half a unit a node reached.
  void warnRoundedValues(const ReadOptions& options) const {
    if (options.warnings == nullptr || roundedLine_ == 0) return;
    options.warnings->add("rounded values", roundedLine_, 1,
                          "the prediction values are printed with at most " + std::to_string(decimals_) +
                              " decimals: a row's sums can differ from the learner's by half a unit a node it "
                              "reaches, and its probabilities slightly",
                          "The alternating tree's prediction values are printed with at most " +
                              std::to_string(decimals_) + " decimals: probabilities can differ slightly from the "
                              "learner's.");
  }

  void readValues(const NodeText& text) {
    std::vector<double> read;
    std::string_view rest = text.values;
    const std::string_view line = lines_[text.line - 1];
    for (;;) {
      const std::size_t comma = rest.find(',');
      const std::string_view value = rest.substr(0, comma);
      const std::size_t point = value.find('.');
      if (point != std::string_view::npos && value.find_first_of("eE") == std::string_view::npos &&
          value.size() - point - 1 <= 6) {
        decimals_ = std::max(decimals_, value.size() - point - 1);
        if (roundedLine_ == 0) roundedLine_ = text.line;
      }
      read.push_back(numberAt(line, value, text.line));
      if (comma == std::string_view::npos) break;
      rest = rest.substr(comma + 1);
    }
    const std::size_t expected = twoClass_ ? 1 : codes_.size();
    if (read.size() != expected) {
      throw InputError(text.line, text.valuesColumn,
                       "a prediction of " + std::to_string(read.size()) + " values where the legend (line " +
                           std::to_string(legendLine_) + ") asks " + std::to_string(expected));
    }
    std::vector<double>& scores = tree_.nodes[text.node].scores();
    scores.assign(builder_.model().classes.size(), 0.0);
    if (twoClass_) {
      scores[codes_[0] - 1] = -read[0] / 2;
      scores[codes_[1] - 1] = read[0] / 2;
    } else {
      for (std::size_t k = 0; k < codes_.size(); ++k) scores[codes_[k] - 1] = read[k];
    }
  }

  // `Tree size (total number of nodes): N` and `Leaves (number of predictor
  // nodes): N`, or `#Tree size (total): N`, `#Tree size (number of predictor
  // nodes): N`, `#Leaves (number of predictor nodes): N` and more `#` lines.
  void readSizes(std::size_t& at) {
    const std::size_t predictors = texts_.size();
    const std::size_t total = predictors + (predictors - 1) / 2;
    std::size_t leaves = 0;
    for (const Node& node : tree_.nodes) leaves += node.leaf ? 1 : 0;
    bool sized = false;
    for (; at < lines_.size() && !isBlank(lines_[at]); ++at) {
      const std::string_view line = lines_[at];
      const std::size_t colon = line.rfind(": ");
      const std::string_view name = colon == std::string_view::npos ? line : line.substr(0, colon);
      std::optional<std::size_t> counted;
      if (name == "Tree size (total number of nodes)" || name == "#Tree size (total)") counted = total;
      if (name == "Leaves (number of predictor nodes)" || name == "#Tree size (number of predictor nodes)") {
        counted = predictors;
      }
      if (name == "#Leaves (number of predictor nodes)") counted = leaves;
      if (!counted) {
        if (startsWith(line, "#")) continue;
        if (startsWith(line, kMarker)) {
          throw InputError(at + 1, 1, "a splitter line after the tree's legend: the tree ends at its legend");
        }
        throw InputError(at + 1, 1, "expected the alternating tree's sizes after its legend");
      }
      const std::string_view number = line.substr(colon + 2);
      const auto value = readCount(number);
      if (!value || *value != *counted) {
        throw InputError(at + 1, colon + 3,
                         "the tree has " + std::to_string(*counted) + " of these, and its sizes say " +
                             quoted(number) + ": lines of the tree are missing or extra");
      }
      sized = true;
    }
    if (!sized) {
      if (at >= lines_.size()) failAtEnd(lines_, "the printout ends before the alternating tree's sizes");
      throw InputError(at + 1, 1, "expected the alternating tree's sizes after its legend");
    }
  }

  const Lines& lines_;
  ModelBuilder& builder_;
  Tree tree_;
  std::vector<NodeText> texts_;
  std::vector<std::size_t> codes_;
  bool twoClass_ = false;
  std::size_t legendLine_ = 0;
  std::size_t decimals_ = 0;     // the most of any prediction value printed with a fraction
  std::size_t roundedLine_ = 0;  // the first such value's line
};

}  // namespace

bool startsAlternatingTree(const Lines& lines, std::size_t first) {
  const std::string_view root = lines.at(first);
  if (!startsWith(root, ": ") || root.size() < 3) return false;
  if (root.substr(2).find_first_not_of("0123456789.,-E") != std::string_view::npos) return false;
  const std::string_view next = lines.at(first + 1);
  return startsWith(next, kMarker) && next.size() > kMarker.size() + 1 && next[kMarker.size()] == '(' &&
         isDigit(next[kMarker.size() + 1]);
}

Tree readAlternatingTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  return AlternatingReader(lines, builder).read(at, options);
}

}  // namespace quorvane::printout
