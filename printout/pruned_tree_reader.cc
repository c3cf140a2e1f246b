// The pruned-tree layout: `|   ` level markers, and one of two leaf forms.
//
//   colon leaves   `ATTR <= 2.5: CLASS (W/E)`, tests <= > = !=, grafted
//                  leaves `(A|C)`, `(A/B|C/D)`; totals `Number of Leaves  : N`
//                  and `Size of the tree : N`
//   spaced leaves  `ATTR < 2.5 : LABEL (W/E) [HW/HE]`, tests < >= =, the
//                  held-out counts optional (all leaves or none); the label a
//                  class or a number; totals `Size of the tree : N`
//
// The reader takes the tree's lines into nodes, then works out each node's
// share of a missing value and each leaf's distribution from the counts.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/caveats.h"
#include "printout/readers.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kMarker = "|   ";

// The bytes of the level markers that start `line`: compared byte by byte, as
// a compare of the marker's text called the library once a level and a line.
std::size_t markerBytes(std::string_view line) {
  static_assert(kMarker.size() == 4, "the marker compared below is '|' and three spaces");
  std::size_t at = 0;
  while (at + 4 <= line.size() && line[at] == '|' && line[at + 1] == ' ' && line[at + 2] == ' ' && line[at + 3] == ' ') {
    at += 4;
  }
  return at;
}
constexpr std::string_view kCannotRead =
    "cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of = <= > < >= with a space on "
    "each side";
// What a grafted leaf of no weight of its own counts at its test when a value
// is missing there.
constexpr double kEmptyGraftShare = 0.01;

enum class LeafForm {
  Colon,   // `TEST: CLASS (W/E)`
  Spaced,  // `TEST : LABEL (W/E) [HW/HE]`
};

// A leaf's counts as printed; absent parts are 0.
struct Counts {
  double weight = 0;  // W, or A of a grafted leaf
  double errors = 0;  // E (the mean squared error in a tree of numbers), or B
  double graftWeight = 0;  // C
  double graftErrors = 0;  // D
  double heldOutWeight = 0;
  double heldOutErrors = 0;
  bool grafted = false;  // the flags last: a leaf's counts in 56 bytes
  bool heldOut = false;
};

// A leaf line split into its test, its label and its counts.
struct LeafText {
  std::string_view test;  // empty for a tree that is one leaf
  std::string_view label;
  std::size_t labelOffset = 0;
  Counts counts;
};

// A leaf as read, before its label is known to be a class or a number.
// Held for every leaf until the classes are known: a tree of a million
// lines holds over half a million, in 88 bytes each.
struct LeafRead {
  Index32 node;
  Index32 line;
  std::string_view label;
  std::size_t labelColumn = 0;
  Counts counts;
};

// A test as found in a line: `ATTR OP VALUE`.
struct TestText {
  std::string_view attribute;
  std::string_view op;
  std::size_t opOffset = 0;
  std::string_view value;
  std::size_t valueOffset = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// `W` or `W/E`; the slash is required when `pair` is set.
bool readPair(std::string_view text, bool pair, double& first, double& second) {
  const std::size_t slash = text.find('/');
  if (pair && slash == std::string_view::npos) return false;
  const auto a = readNumber(text.substr(0, slash));
  if (!a) return false;
  first = *a;
  second = 0;
  if (slash == std::string_view::npos) return true;
  const auto b = readNumber(text.substr(slash + 1));
  if (!b) return false;
  second = *b;
  return true;
}

// What is between the parentheses of a colon leaf: `W`, `W/E`, and grafted
// `A|C`, `A/B|C`, `A|C/D`, `A/B|C/D`.
bool readColonCounts(std::string_view text, Counts& counts) {
  const std::size_t bar = text.find('|');
  if (!readPair(text.substr(0, bar), false, counts.weight, counts.errors)) return false;
  if (bar == std::string_view::npos) return true;
  counts.grafted = true;
  return readPair(text.substr(bar + 1), false, counts.graftWeight, counts.graftErrors);
}

// The label after the last `separator` in `head`, or after an earlier one when
// only that gives a class the data declares (a value may hold the separator).
std::optional<std::size_t> labelSeparator(std::string_view head, std::string_view separator,
                                          const std::vector<std::string>& knownClasses) {
  std::optional<std::size_t> last;
  for (std::size_t at = lastSeparator(head, separator); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : head.rfind(separator, at - 1)) {
    if (at + separator.size() >= head.size()) continue;  // an empty label
    if (!last) last = at;
    if (knownClasses.empty()) break;
    const std::string_view label = head.substr(at + separator.size());
    if (std::find(knownClasses.begin(), knownClasses.end(), label) != knownClasses.end()) return at;
  }
  return last;
}

std::optional<LeafText> splitColonLeaf(std::string_view content, const std::vector<std::string>& knownClasses) {
  if (content.empty() || content.back() != ')') return std::nullopt;
  const std::size_t open = content.rfind('(');
  if (open == std::string_view::npos || open == 0 || content[open - 1] != ' ') return std::nullopt;
  LeafText leaf;
  if (!readColonCounts(content.substr(open + 1, content.size() - open - 2), leaf.counts)) return std::nullopt;
  const std::string_view head = content.substr(0, open - 1);
  const auto colon = labelSeparator(head, ": ", knownClasses);
  if (!colon) return std::nullopt;
  leaf.test = head.substr(0, *colon);
  leaf.labelOffset = *colon + 2;
  leaf.label = head.substr(leaf.labelOffset);
  return leaf;
}

std::optional<LeafText> splitSpacedLeaf(std::string_view content, const std::vector<std::string>& knownClasses) {
  LeafText leaf;
  std::string_view rest = content;
  if (!rest.empty() && rest.back() == ']') {
    const std::size_t open = rest.rfind('[');
    if (open == std::string_view::npos || open < 2 || rest[open - 1] != ' ' || rest[open - 2] != ')') {
      return std::nullopt;
    }
    if (!readPair(rest.substr(open + 1, rest.size() - open - 2), true, leaf.counts.heldOutWeight,
                  leaf.counts.heldOutErrors)) {
      return std::nullopt;
    }
    leaf.counts.heldOut = true;
    rest = rest.substr(0, open - 1);
  }
  if (rest.empty() || rest.back() != ')') return std::nullopt;
  const std::size_t open = rest.rfind('(');
  if (open == std::string_view::npos || open == 0 || rest[open - 1] != ' ') return std::nullopt;
  if (!readPair(rest.substr(open + 1, rest.size() - open - 2), true, leaf.counts.weight, leaf.counts.errors)) {
    return std::nullopt;
  }
  const std::string_view head = rest.substr(0, open - 1);
  const auto colon = labelSeparator(head, " : ", knownClasses);
  if (!colon) return std::nullopt;
  leaf.test = head.substr(0, *colon);
  leaf.labelOffset = *colon + 3;
  leaf.label = head.substr(leaf.labelOffset);
  return leaf;
}

std::optional<LeafText> splitLeaf(std::string_view content, LeafForm form,
                                  const std::vector<std::string>& knownClasses) {
  return form == LeafForm::Colon ? splitColonLeaf(content, knownClasses) : splitSpacedLeaf(content, knownClasses);
}

constexpr std::string_view kOperators[] = {"!=", "<=", ">=", "=", "<", ">"};

// The operator of `ATTR OP VALUE` at `at` (a space before it and after it),
// or empty.
std::string_view operatorAt(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size() || text[at - 1] != ' ') return {};
  for (const std::string_view op : kOperators) {
    if (text.substr(at, op.size()) == op && at + op.size() < text.size() && text[at + op.size()] == ' ') {
      return text.substr(at, op.size());
    }
  }
  return {};
}

// The test of a line: the first operator with a space on each side, or the
// one right after `sibling` (the attribute the node's other tests name) when
// the line starts with that name, as names may hold an operator themselves.
std::optional<TestText> splitTest(std::string_view text, std::string_view sibling) {
  std::size_t at = std::string_view::npos;
  if (!sibling.empty() && startsWith(text, sibling) && !operatorAt(text, sibling.size() + 1).empty()) {
    at = sibling.size() + 1;
  } else {
    for (std::size_t i = 1; i < text.size(); ++i) {
      if (!operatorAt(text, i).empty()) {
        at = i;
        break;
      }
    }
  }
  if (at == std::string_view::npos) return std::nullopt;
  TestText test;
  test.op = operatorAt(text, at);
  test.opOffset = at;
  test.attribute = text.substr(0, at - 1);
  test.valueOffset = at + test.op.size() + 1;
  test.value = text.substr(test.valueOffset);
  if (test.value.empty()) return std::nullopt;
  return test;
}

// `LM_1:32/64` (a logistic or functional model a leaf names) or `NB 3` (a
// naive-Bayes model): the name, or nothing for a plain class.
std::optional<std::string_view> modelNamed(std::string_view label) {
  std::size_t i = 0;
  while (i < label.size() && ((label[i] >= 'A' && label[i] <= 'Z') || (label[i] >= 'a' && label[i] <= 'z'))) ++i;
  if (i == 0 || i >= label.size()) return std::nullopt;
  if (label[i] == ' ' && label.substr(0, i) == "NB") {
    const std::string_view number = label.substr(i + 1);
    if (number.empty() || !std::all_of(number.begin(), number.end(), isDigit)) return std::nullopt;
    return label;
  }
  if (label[i] != '_') return std::nullopt;
  std::size_t j = i + 1;
  while (j < label.size() && isDigit(label[j])) ++j;
  if (j == i + 1 || j >= label.size() || label[j] != ':') return std::nullopt;
  const std::string_view fraction = label.substr(j + 1);
  const std::size_t slash = fraction.find('/');
  if (slash == std::string_view::npos || !readNumber(fraction.substr(0, slash)) ||
      !readNumber(fraction.substr(slash + 1))) {
    return std::nullopt;
  }
  return label.substr(0, j);
}

// Refuses a line whose leaf names a model instead of a class: `: LM_1:32/64
// (390)`, `: FT_1:15/15 (50)`, `: NB 3`.
void refuseModelLeaf(std::string_view content, std::size_t line, std::size_t column) {
  std::string_view head = content;
  if (!head.empty() && head.back() == ')') {
    const std::size_t open = head.rfind('(');
    if (open != std::string_view::npos && open > 0 && head[open - 1] == ' ') head = head.substr(0, open - 1);
  }
  const std::size_t colon = lastSeparator(head, ": ");
  if (colon == std::string_view::npos) return;
  const std::string_view label = head.substr(colon + 2);
  const auto model = modelNamed(label);
  if (!model) return;
  const std::size_t at = column + colon + 2;
  if (startsWith(*model, "NB ")) {
    throw InputError(line, at,
                     "the leaves name naive-Bayes models (" + std::string(*model) +
                         ") that a header cannot compute");
  }
  throw InputError(line, at, "the leaves name models (" + std::string(*model) + ") that a header cannot compute");
}

bool isRule(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (line.size() < 3 || (line[0] != '-' && line[0] != '=')) return false;
  return line.find_first_not_of(line[0]) == std::string_view::npos;
}

// `NAME : N` (spaces and tabs around the colon as printed): N, and where it
// starts.
std::optional<std::size_t> readTotal(std::string_view line, std::string_view name, std::size_t& column) {
  if (!startsWith(line, name)) return std::nullopt;
  std::size_t i = name.size();
  while (i < line.size() && line[i] == ' ') ++i;
  if (i >= line.size() || line[i] != ':') return std::nullopt;
  ++i;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  const std::string_view number = trimmed(line.substr(i));
  if (number.empty() || number.size() > 18 || !std::all_of(number.begin(), number.end(), isDigit)) {
    return std::nullopt;
  }
  column = i + 1;
  std::size_t value = 0;
  for (const char c : number) value = value * 10 + static_cast<std::size_t>(c - '0');
  return value;
}

std::string plural(std::size_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

class PrunedTreeReader {
 public:
  PrunedTreeReader(const Lines& lines, const ReadOptions& options, ModelBuilder& builder)
      : lines_(lines), options_(options), builder_(builder) {}

  Tree read(std::size_t& at) {
    const std::size_t start = at;
    tree_.line = start + 1;
    bool titled = false;
    if (at < lines_.size() && !isBlank(lines_[at]) && isRule(lines_.at(at + 1)) && !isRule(lines_[at])) {
      titled = true;
      form_ = lines_[at + 1][0] == '-' ? LeafForm::Colon : LeafForm::Spaced;
      at += 2;
      while (lines_.blankAt(at)) ++at;
      if (at >= lines_.size() || !startsTree(lines_[at])) {
        throw InputError(start + 1, 1, "no model found: the title and its rule have no tree below them");
      }
    } else {
      if (at >= lines_.size() || !startsTree(lines_[at])) {
        throw InputError(at + 1, 1,
                         "cannot read the tree: this layout starts with a title and its rule ('-' or '=' repeated), "
                         "or with the tree's first line");
      }
      form_ = formOfCutTree(at);
    }
    readBlock(at);
    readTotals(at, titled && (start > 0 || !onlyBlankFrom(at)));
    finish();
    return std::move(tree_);
  }

 private:
  // A node whose children are being read, and what its children so far say.
  struct Open {
    std::size_t node = 0;
    std::size_t column = 0;  // where its test starts in its line
    std::size_t children = 0;
    std::size_t attribute = 0;
    Test firstTest = Test::In;
    double firstNumber = 0;
    std::size_t firstValue = 0;
    bool notIn = false;  // a `!=` child was read
  };

  bool onlyBlankFrom(std::size_t at) const {
    while (lines_.blankAt(at)) ++at;
    return at >= lines_.size();
  }

  // The first line of a tree: a test at level 0, or the one leaf.
  static bool startsTree(std::string_view line) {
    if (startsWith(line, ": ") || startsWith(line, " : ")) return true;
    if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '|') return false;
    return splitTest(line, {}).has_value();
  }

  // A tree cut out without its title: the operators tell the form, or else the
  // first leaf.
  LeafForm formOfCutTree(std::size_t first) const {
    std::optional<LeafForm> byLeaf;
    for (std::size_t i = first; i < lines_.size() && !isBlank(lines_[i]); ++i) {
      std::string_view content = lines_[i];
      while (startsWith(content, kMarker)) content.remove_prefix(kMarker.size());
      if (!byLeaf && splitSpacedLeaf(content, {})) byLeaf = LeafForm::Spaced;
      if (!byLeaf && splitColonLeaf(content, {})) byLeaf = LeafForm::Colon;
      for (std::size_t at = 1; at < content.size(); ++at) {
        const std::string_view op = operatorAt(content, at);
        if (op == "<" || op == ">=") return LeafForm::Spaced;
        if (op == "<=" || op == ">" || op == "!=") return LeafForm::Colon;
      }
    }
    return byLeaf.value_or(LeafForm::Colon);
  }

  // The tree's lines, up to its first blank line or the end.
  void readBlock(std::size_t& at) {
    // A node a line: room for them all at once, as growing a million nodes
    // moved them twice over and held the old and the new room together.
    std::size_t end = at;
    while (end < lines_.size() && !isBlank(lines_[end])) ++end;
    tree_.nodes.reserve(tree_.nodes.size() + 1 + (end - at));
    parents_.reserve(parents_.size() + 1 + (end - at));
    // At most a leaf a line; room not written to costs no memory.
    leaves_.reserve(leaves_.size() + 1 + (end - at));
    tree_.nodes.emplace_back();
    parents_.push_back(0);
    open_.push_back({});
    for (; at < lines_.size() && !isBlank(lines_[at]); ++at) readLine(at);
    if (at < lines_.size()) {
      std::size_t next = at;
      while (lines_.blankAt(next)) ++next;
      if (next < lines_.size() && continuesTree(lines_[next])) {
        throw InputError(at + 1, 1,
                         "blank line inside the tree: a blank line ends the tree, and a tree line follows it");
      }
    }
    closeTo(0);
    if (!rootIsLeaf_) close();
  }

  bool continuesTree(std::string_view line) const {
    if (startsWith(line, kMarker)) return true;
    if (rootIsLeaf_ || line.empty() || line[0] == ' ' || line[0] == '\t') return false;
    const auto test = splitTest(line, {});
    return test && isOperatorOfForm(test->op);
  }

  bool isOperatorOfForm(std::string_view op) const {
    if (op == "=") return true;
    if (form_ == LeafForm::Colon) return op == "<=" || op == ">" || op == "!=";
    return op == "<" || op == ">=";
  }

  std::string_view operatorsOfForm() const { return form_ == LeafForm::Colon ? "= != <= >" : "= < >="; }

  void readLine(std::size_t index) {
    const std::string_view line = lines_[index];
    const std::size_t lineNumber = index + 1;
    const std::size_t begin = markerBytes(line);
    const std::size_t level = begin / kMarker.size();
    const std::string_view content = line.substr(begin);
    const std::size_t column = begin + 1;
    if (startsWith(content, "|")) {
      throw InputError(lineNumber, column, "level marker " + quoted(content.substr(0, content.find_first_not_of("| "))) +
                                               ": the level markers of this tree are '|   '");
    }
    if (rootIsLeaf_) {
      throw InputError(lineNumber, 1, "line after a tree that is one leaf: a blank line ends the tree");
    }
    const bool first = tree_.nodes.size() == 1;
    const std::string_view leafAlone = form_ == LeafForm::Colon ? ": " : " : ";
    if (first && level == 0 && startsWith(line, leafAlone)) {
      readRootLeaf(line, lineNumber);
      return;
    }
    if (level > lastLevel_ + 1 || (first && level > 0)) {
      // The column of the first marker more than one level deeper.
      const std::size_t from = first ? 0 : lastLevel_;
      const std::size_t allowed = first ? 0 : lastLevel_ + 1;
      throw InputError(lineNumber, allowed * kMarker.size() + 1,
                       "level jumps from " + std::to_string(from) + " to " + std::to_string(level) +
                           ": a line goes at most one level deeper than the line above");
    }
    closeTo(level);
    lastLevel_ = level;
    if (open_.size() < level + 1) {
      throw InputError(lineNumber, column,
                       "test below a leaf: a line goes one level deeper only below a test without a leaf");
    }
    if (startsWith(content, ":") || (form_ == LeafForm::Spaced && startsWith(content, " :"))) {
      throw InputError(lineNumber, column + (content[0] == ' ' ? 1 : 0),
                       "leaf without a test: only a tree that is one leaf is printed so");
    }
    if (content.empty() || content[0] == ' ' || content[0] == '\t') {
      throw InputError(lineNumber, column, std::string(kCannotRead));
    }
    if (form_ == LeafForm::Colon) refuseModelLeaf(content, lineNumber, column);
    const auto leaf = splitLeaf(content, form_, builder_.model().classes);
    const std::string_view testText = leaf ? leaf->test : content;
    Open& parent = open_[level];
    const std::string_view sibling =
        parent.children > 0 ? std::string_view(builder_.model().attributes[parent.attribute].name) : std::string_view();
    const auto test = splitTest(testText, sibling);
    if (!test) throw InputError(lineNumber, column, std::string(kCannotRead));
    const std::size_t node = tree_.nodes.size();
    tree_.nodes.emplace_back();
    parents_.push_back(parent.node);
    readTest(*test, parent, lineNumber, column);
    Node& added = tree_.nodes[node];
    added.line = lineNumber;
    added.printed = builder_.keep(content);
    if (leaf) {
      added.leaf = true;
      added.end = node + 1;
      leaves_.push_back({node, lineNumber, leaf->label, column + leaf->labelOffset, leaf->counts});
      checkCounts(leaves_.back());
    } else {
      Open opened;
      opened.node = node;
      opened.column = column;
      open_.push_back(std::move(opened));
    }
  }

  void readRootLeaf(std::string_view line, std::size_t lineNumber) {
    if (form_ == LeafForm::Colon) refuseModelLeaf(line, lineNumber, 1);
    const auto leaf = splitLeaf(line, form_, builder_.model().classes);
    if (!leaf || !leaf->test.empty()) {
      throw InputError(lineNumber, 1, "cannot read the leaf: a tree that is one leaf prints " +
                                          std::string(form_ == LeafForm::Colon ? "': CLASS (W/E)'"
                                                                               : "' : LABEL (W/E) [HW/HE]'"));
    }
    Node& root = tree_.nodes[0];
    root.leaf = true;
    root.end = 1;
    root.line = lineNumber;
    root.printed = builder_.keep(line);
    rootIsLeaf_ = true;
    leaves_.push_back({0, lineNumber, leaf->label, 1 + leaf->labelOffset, leaf->counts});
    checkCounts(leaves_.back());
  }

  // The test of a new node (the last of tree_.nodes) below `parent`: its
  // attribute, its value or number, and whether it fits the tests beside it.
  void readTest(const TestText& test, Open& parent, std::size_t lineNumber, std::size_t column) {
    const std::size_t opColumn = column + test.opOffset;
    if (!isOperatorOfForm(test.op)) {
      throw InputError(lineNumber, opColumn,
                       "test operator " + quoted(test.op) + " in a tree whose tests are " +
                           std::string(operatorsOfForm()) + ": one tree prints one form of tests and leaves");
    }
    const Model& model = builder_.model();
    if (parent.children > 0 && model.attributes[parent.attribute].name != test.attribute) {
      throw InputError(lineNumber, column,
                       "test on " + quoted(test.attribute) + " beside tests on " +
                           quoted(model.attributes[parent.attribute].name) +
                           ": the tests of one node share one attribute");
    }
    const bool numeric = test.op != "=" && test.op != "!=";
    // A branch after the first names the node's attribute (checked above).
    const std::size_t attribute = parent.children > 0
                                      ? builder_.attributeAgain(parent.attribute, numeric, lineNumber, opColumn)
                                      : builder_.attribute(test.attribute, numeric, lineNumber, column, opColumn);
    Node& node = tree_.nodes.back();
    node.attribute = attribute;
    if (numeric) {
      const auto number = readNumber(test.value);
      if (!number) throw InputError(lineNumber, column + test.valueOffset, quoted(test.value) + " is not a number");
      node.number = *number;
      node.test = test.op == "<=" ? Test::LessEqual
                  : test.op == ">" ? Test::Greater
                  : test.op == "<" ? Test::Less
                                   : Test::GreaterEqual;
      checkNumericBranch(parent, node, test, lineNumber, column);
    } else {
      const std::size_t code = builder_.valueCode(attribute, test.value, lineNumber, column + test.valueOffset);
      node.test = test.op == "=" ? Test::In : Test::NotIn;
      node.values = {code};
      checkNominalBranch(parent, node, test, lineNumber, column);
      if (node.test == Test::NotIn) builder_.allowOtherValues(attribute);
    }
    if (parent.children == 0) {
      parent.attribute = attribute;
      parent.firstTest = node.test;
      parent.firstNumber = node.number;
      parent.firstValue = node.values.empty() ? 0 : node.values[0];
    }
    ++parent.children;
  }

  // A numeric split prints two branches, `<= N` then `> N` (or `< N` then
  // `>= N`), on one N.
  void checkNumericBranch(const Open& parent, const Node& node, const TestText& test, std::size_t lineNumber,
                          std::size_t column) const {
    const bool colon = form_ == LeafForm::Colon;
    const Test low = colon ? Test::LessEqual : Test::Less;
    const std::string pair = colon ? "'<= N' then '> N'" : "'< N' then '>= N'";
    if (parent.children >= 2) {
      throw InputError(lineNumber, column, "a third branch at a numeric split: a numeric split prints " + pair);
    }
    if ((parent.children == 0) != (node.test == low)) {
      throw InputError(lineNumber, column, "a numeric split prints " + pair + ", one line each");
    }
    if (parent.children == 1 && node.number != parent.firstNumber) {
      throw InputError(lineNumber, column + test.valueOffset,
                       quoted(test.value) + " is not the number of the test above: a numeric split prints " + pair +
                           " on one N");
    }
  }

  // The branches of a nominal split: one `= V` a value, or `= V` then `!= V`.
  void checkNominalBranch(Open& parent, const Node& node, const TestText& test, std::size_t lineNumber,
                          std::size_t column) {
    const std::size_t code = node.values[0];
    if (parent.notIn) {
      throw InputError(lineNumber, column,
                       "a third branch after an '!=' test: a binary split prints 'ATTR = V' then 'ATTR != V'");
    }
    if (node.test == Test::NotIn) {
      if (parent.children != 1 || parent.firstTest != Test::In || parent.firstValue != code) {
        throw InputError(lineNumber, column,
                         quoted(std::string(test.attribute) + " != " + std::string(test.value)) + " without " +
                             quoted(std::string(test.attribute) + " = " + std::string(test.value)) +
                             " just above it: a binary split prints 'ATTR = V' then 'ATTR != V'");
      }
      parent.notIn = true;
      return;
    }
    // valueSeenBy_[attribute][code]: 1 + the last node with a branch `= code`.
    std::vector<std::vector<std::size_t>>& seen = valueSeenBy_;
    if (seen.size() <= node.attribute) seen.resize(node.attribute + 1);
    if (seen[node.attribute].size() <= code) seen[node.attribute].resize(code + 1, 0);
    if (seen[node.attribute][code] == parent.node + 1) {
      throw InputError(lineNumber, column + test.valueOffset,
                       "value " + quoted(test.value) + " printed twice among the branches of one node");
    }
    seen[node.attribute][code] = parent.node + 1;
  }

  void checkCounts(const LeafRead& leaf) const {
    const Counts& c = leaf.counts;
    const std::size_t column = leaf.labelColumn + leaf.label.size() + 1;
    if (c.weight < 0 || c.errors < 0 || c.graftWeight < 0 || c.graftErrors < 0 || c.heldOutWeight < 0 ||
        c.heldOutErrors < 0) {
      throw InputError(leaf.line, column, "a negative count: weights and errors are never negative");
    }
  }

  void closeTo(std::size_t level) {
    while (open_.size() > level + 1) close();
  }

  void close() {
    const Open top = open_.back();
    open_.pop_back();
    Node& node = tree_.nodes[top.node];
    node.end = tree_.nodes.size();
    if (top.children == 0) {
      throw InputError(node.line, top.column, "test has no leaf and no line one level deeper below it");
    }
    const bool numeric = top.firstTest != Test::In && top.firstTest != Test::NotIn;
    if (numeric && top.children == 1) {
      const Node& only = tree_.nodes[top.node + 1];
      throw InputError(only.line, lineColumn(only),
                       "a numeric split with one branch: a numeric split prints " +
                           std::string(form_ == LeafForm::Colon ? "'<= N' then '> N'" : "'< N' then '>= N'"));
    }
  }

  std::size_t lineColumn(const Node& node) const {
    const std::string_view line = lines_[node.line - 1];
    return line.size() - node.printed.size() + 1;
  }

  // The totals after the tree; required in a whole printout.
  void readTotals(std::size_t& at, bool required) {
    std::size_t next = at;
    while (lines_.blankAt(next)) ++next;
    const bool colon = form_ == LeafForm::Colon;
    const std::string_view first = colon ? "Number of Leaves" : "Size of the tree";
    const std::string expected = colon ? "'Number of Leaves  : N' and 'Size of the tree : N'" : "'Size of the tree : N'";
    if (next >= lines_.size() || !startsWith(lines_[next], first)) {
      if (!required) return;
      if (at >= lines_.size()) {
        failAtEnd(lines_, "the printout ends inside the tree: a blank line and the totals " + expected +
                              " follow a tree");
      }
      if (next >= lines_.size()) {
        failAtEnd(lines_, "the printout ends before the tree's totals " + expected);
      }
      throw InputError(next + 1, 1, "expected the tree's totals " + expected + " after the tree");
    }
    std::size_t leaves = 0;
    for (const Node& node : tree_.nodes) leaves += node.leaf ? 1 : 0;
    if (colon) {
      checkTotal(next, "Number of Leaves", leaves, "leaf", "leaves");
      ++next;
      while (lines_.blankAt(next)) ++next;
      if (next >= lines_.size() || !startsWith(lines_[next], "Size of the tree")) {
        throw InputError(std::min(next, lines_.size()) + 1, 1,
                         "expected 'Size of the tree : N' after 'Number of Leaves  : N'");
      }
    }
    checkTotal(next, "Size of the tree", tree_.nodes.size(), "node", "nodes");
    at = next + 1;
  }

  void checkTotal(std::size_t index, std::string_view name, std::size_t counted, std::string_view one,
                  std::string_view many) const {
    std::size_t column = 1;
    const auto total = readTotal(lines_[index], name, column);
    if (!total) throw InputError(index + 1, 1, "cannot read the totals line: expected " + quoted(std::string(name) + " : N"));
    if (*total != counted) {
      throw InputError(index + 1, column,
                       "the tree has " + plural(counted, one, many) + " but its totals say " + std::to_string(*total) +
                           ": lines of the tree are missing or extra");
    }
  }

  // Labels, weights and distributions, once every line is read.
  void finish() {
    tree_.missing = MissingValues::Spread;
    bool numbers = false;
    if (form_ == LeafForm::Spaced) {
      numbers = options_.target == ReadOptions::Target::Number ||
                (options_.target == ReadOptions::Target::Unknown &&
                 std::all_of(leaves_.begin(), leaves_.end(), [](const LeafRead& l) { return readNumber(l.label); }));
    } else if (options_.target == ReadOptions::Target::Number) {
      const LeafRead& leaf = leaves_.front();
      throw InputError(leaf.line, leaf.labelColumn,
                       "a tree of classes (leaves ': CLASS (W/E)') in a printout whose evaluation is of a number");
    }
    if (form_ == LeafForm::Spaced) checkHeldOutEverywhere();
    builder_.model().predictsNumber = numbers;
    if (numbers) {
      finishNumbers();
    } else {
      finishClasses();
    }
  }

  void finishNumbers() {
    for (const LeafRead& leaf : leaves_) {
      const auto value = readNumber(leaf.label);
      if (!value) throw InputError(leaf.line, leaf.labelColumn, quoted(leaf.label) + " is not a number");
      Node& node = tree_.nodes[leaf.node];
      node.value = *value;
      node.weight = leaf.counts.weight;
    }
    sumWeightsUp();
  }

  // Inner nodes (of weight 0 so far) weigh what their children weigh
  // together.
  void sumWeightsUp() {
    std::vector<Node>& nodes = tree_.nodes;
    for (std::size_t i = nodes.size(); i-- > 1;) nodes[parents_[i]].weight += nodes[i].weight;
  }

  void checkHeldOutEverywhere() const {
    for (const LeafRead& leaf : leaves_) {
      if (leaf.counts.heldOut != leaves_.front().counts.heldOut) {
        throw InputError(leaf.line, leaf.labelColumn + leaf.label.size() + 1,
                         "held-out counts '[HW/HE]' on some leaves only: a tree prints them on every leaf or none");
      }
    }
  }

  void checkErrors(const LeafRead& leaf) const {
    const Counts& c = leaf.counts;
    // A grafted leaf prints A with one decimal and B with two.
    const double rounding = c.grafted ? 0.05 : 0;
    const bool wrong = c.errors > c.weight + rounding || c.graftErrors > c.graftWeight ||
                       c.heldOutErrors > c.heldOutWeight;
    if (wrong) {
      throw InputError(leaf.line, leaf.labelColumn + leaf.label.size() + 1,
                       "more errors than weight at a leaf: '(W/E)' counts E of the W rows");
    }
  }

  // A leaf's own rows: what was right, and what was not, of its weight.
  struct OwnRows {
    double right = 0;
    double wrong = 0;
    double total = 0;
  };

  OwnRows ownRows(const Counts& c) const {
    if (form_ == LeafForm::Colon) return {std::max(0.0, c.weight - c.errors), c.errors, c.weight};
    return {(c.weight - c.errors) + (c.heldOutWeight - c.heldOutErrors), c.errors + c.heldOutErrors,
            c.weight + c.heldOutWeight};
  }

  // What rows give each class: the printed class what was right, and in a
  // tree of two classes the other class the rest; with more classes the
  // printout does not say which classes the rest belong to.
  static void addClassWeights(double* weights, std::size_t classes, std::size_t printed, double right, double wrong) {
    weights[printed - 1] += right;
    if (classes == 2) weights[2 - printed] += wrong;
  }

  static std::vector<double> scaled(const double* weights, std::size_t classes, double total) {
    std::vector<double> out(classes, 0.0);
    for (std::size_t k = 0; k < classes; ++k) out[k] = weights[k] / total;
    return out;
  }

  static std::vector<double> laplace(const double* weights, std::size_t classes, double total) {
    std::vector<double> out(classes, 0.0);
    const double k = static_cast<double>(classes);
    for (std::size_t c = 0; c < classes; ++c) out[c] = (weights[c] + 1) / (total + k);
    return out;
  }

  static std::vector<double> unit(std::size_t classes, std::size_t code) {
    std::vector<double> out(classes, 0.0);
    out[code - 1] = 1;
    return out;
  }

  // The total weight of the leaves' own rows below every node (a grafted
  // leaf's A, not its C).
  std::vector<double> subtreeTotals() const {
    std::vector<double> totals(tree_.nodes.size(), 0.0);
    for (const LeafRead& leaf : leaves_) totals[leaf.node] = ownRows(leaf.counts).total;
    for (std::size_t i = tree_.nodes.size(); i-- > 1;) totals[parents_[i]] += totals[i];
    return totals;
  }

  // The class weights of the leaves' own rows below every node, node i's at
  // [i * classes, (i + 1) * classes); only the leaves of no weight need them.
  std::vector<double> subtreeClassWeights(const std::vector<std::size_t>& printed, std::size_t classes) const {
    std::vector<double> sums(tree_.nodes.size() * classes, 0.0);
    for (std::size_t l = 0; l < leaves_.size(); ++l) {
      const OwnRows own = ownRows(leaves_[l].counts);
      addClassWeights(&sums[leaves_[l].node * classes], classes, printed[l], own.right, own.wrong);
    }
    for (std::size_t i = tree_.nodes.size(); i-- > 1;) {
      for (std::size_t k = 0; k < classes; ++k) sums[parents_[i] * classes + k] += sums[i * classes + k];
    }
    return sums;
  }

  // The nearest ancestor of `node` that holds weight, or none.
  std::optional<std::size_t> weighedAncestor(std::size_t node, const std::vector<double>& totals) const {
    while (node != 0) {
      node = parents_[node];
      if (totals[node] > 0) return node;
    }
    return std::nullopt;
  }

  // A grafted test: a node of two branches of which one is a grafted leaf.
  std::vector<bool> graftedTests() const {
    std::vector<bool> grafted(tree_.nodes.size(), false);
    for (const LeafRead& leaf : leaves_) {
      if (leaf.counts.grafted && leaf.node != 0) grafted[parents_[leaf.node]] = true;
    }
    return grafted;
  }

  bool otherSideOfGraft(std::size_t node, const std::vector<bool>& grafted) const {
    return form_ == LeafForm::Colon && node != 0 && grafted[parents_[node]];
  }

  // What each leaf gives the classes, and each node's share of a missing
  // value.
  void finishClasses() {
    std::vector<std::size_t> printed(leaves_.size());
    for (std::size_t l = 0; l < leaves_.size(); ++l) {
      const LeafRead& leaf = leaves_[l];
      printed[l] = builder_.classCode(leaf.label, leaf.line, leaf.labelColumn);
      checkErrors(leaf);
    }
    const std::size_t classes = builder_.model().classes.size();
    const bool colon = form_ == LeafForm::Colon;
    const std::vector<bool> grafted = colon ? graftedTests() : std::vector<bool>(tree_.nodes.size(), false);
    for (std::size_t i = 0; i < tree_.nodes.size(); ++i) checkGraftPair(i, grafted);
    const std::vector<double> totals = subtreeTotals();
    std::vector<double> sums;
    const bool needSums = std::any_of(leaves_.begin(), leaves_.end(), [&](const LeafRead& leaf) {
      return !leaf.counts.grafted && ownRows(leaf.counts).total <= 0 && !otherSideOfGraft(leaf.node, grafted);
    });
    if (needSums) sums = subtreeClassWeights(printed, classes);

    std::vector<double> weights(classes);
    for (std::size_t l = 0; l < leaves_.size(); ++l) {
      const LeafRead& leaf = leaves_[l];
      const Counts& c = leaf.counts;
      const OwnRows own = ownRows(c);
      Node& node = tree_.nodes[leaf.node];
      std::fill(weights.begin(), weights.end(), 0.0);
      const double* from = weights.data();
      double total = 0;
      bool certain = false;
      if (c.grafted) {
        // A grafted leaf answers with the rows from elsewhere in its region.
        addClassWeights(weights.data(), classes, printed[l], c.graftWeight - c.graftErrors, c.graftErrors);
        total = c.graftWeight;
        certain = total <= 0;
      } else if (own.total > 0) {
        addClassWeights(weights.data(), classes, printed[l], own.right, own.wrong);
        total = own.total;
      } else if (otherSideOfGraft(leaf.node, grafted)) {
        // The other side of a graft, of no weight: its class, for certain.
        certain = true;
      } else if (const auto ancestor = weighedAncestor(leaf.node, totals)) {
        from = &sums[*ancestor * classes];
        total = totals[*ancestor];
      } else {
        certain = true;
      }
      if (certain) {
        node.distribution = unit(classes, printed[l]);
      } else if (colon && options_.laplace) {
        node.distribution = laplace(from, classes, total);
        node.classScores() = scaled(from, classes, total);
      } else {
        node.distribution = scaled(from, classes, total);
      }
      node.classCode = colon ? printed[l] : firstLargest(node.distribution);
      // The errors are of the classes other than the printed one.
      if (shareUnplaced(node.distribution, printed[l] - 1)) {
        if (node.hasExtras()) shareUnplaced(node.classScores(), printed[l] - 1);
        warnUnplacedErrors(options_.warnings, leaf.line, classes);
        builder_.model().sharedErrors = true;
      }
    }
    if (colon && !options_.laplace) {
      warnOptionAssumed(options_, "laplace", "the leaves are read as counts, as without -A (Laplace-smoothed leaves)");
    }
    if (colon) {
      tree_.tieMargin = 1e-6;
      tree_.splitTolerance = 1e-6;
      // A missing value is shared by the weights of the leaves' own rows; at
      // a grafted test a grafted leaf of none counts a little.
      for (std::size_t i = 0; i < tree_.nodes.size(); ++i) tree_.nodes[i].weight = totals[i];
      for (const LeafRead& leaf : leaves_) {
        if (leaf.counts.grafted && leaf.counts.weight <= 0 && leaf.node != 0) {
          tree_.nodes[leaf.node].weight = kEmptyGraftShare;
        }
      }
    } else {
      tree_.tieMargin = 0;
      tree_.splitTolerance = 0;
      // A missing value is shared by the growing weights W; the held-out
      // ones do not count.
      for (const LeafRead& leaf : leaves_) tree_.nodes[leaf.node].weight = leaf.counts.weight;
      sumWeightsUp();
    }
  }

  // The code of the first class with the largest share.
  static std::size_t firstLargest(const std::vector<double>& shares) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < shares.size(); ++k) {
      if (shares[k] > shares[best]) best = k;
    }
    return best + 1;
  }

  // A grafted leaf is one of the two branches of a binary test.
  void checkGraftPair(std::size_t node, const std::vector<bool>& grafted) const {
    if (!grafted[node]) return;
    std::size_t children = 0;
    for (std::size_t c = node + 1; c < tree_.nodes[node].end; c = tree_.nodes[c].end) ++children;
    const Node& first = tree_.nodes[node + 1];
    const bool binary = children == 2 && (first.test != Test::In || tree_.nodes[first.end].test == Test::NotIn);
    if (!binary) {
      throw InputError(first.line, lineColumn(first),
                       "a grafted leaf '(A|C)' below a split of " + plural(children, "branch", "branches") +
                           ": a grafted leaf is one side of a binary split ('<=' and '>', or '=' and '!=')");
    }
  }

  const Lines& lines_;
  const ReadOptions& options_;
  ModelBuilder& builder_;
  LeafForm form_ = LeafForm::Colon;
  Tree tree_;
  std::vector<std::size_t> parents_;
  std::vector<Open> open_;
  std::vector<LeafRead> leaves_;
  std::vector<std::vector<std::size_t>> valueSeenBy_;
  std::size_t lastLevel_ = 0;
  bool rootIsLeaf_ = false;
};

}  // namespace

Tree readPrunedTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  return PrunedTreeReader(lines, options, builder).read(at);
}

}  // namespace quorvane::printout
