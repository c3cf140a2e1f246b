// Model trees: a tree of `ATTR <= NUM : ` / `ATTR >  NUM : ` tests under one
// of four fixed titles, leaves `LMk (N/E%)` (or a number, `VALUE (N/E%)`), then
// the `LM num: k` blocks the leaves name and `Number of Rules : N`.
//
//   M5 pruned model tree:
//   (using smoothed linear models)
//
//   CHMIN <= 7.5 : LM1 (165/12.903%)
//   CHMIN >  7.5 :
//   |   MMAX <= 28000 : LM2 (6/18.551%)
//   |   MMAX >  28000 : LM3 (23/48.302%)
//
//   LM num: 1
//   class =
//   	-0.0055 * MYCT
//   	+ 2.3 * vendor=adviser,sperry,amdahl
//   	+ 11.0971
//   ...
//   Number of Rules : 3
//
// The printed models already hold any smoothing. A nominal attribute enters
// as indicators `ATTR=v1,v2,...` (1 when the value is one of them), in the
// models and in splits. The learner replaces a missing value by a training
// mean or mode the printout does not hold, so a missing value gets no answer.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "printout/readers.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kLevelMarker = "|   ";
constexpr std::string_view kSmoothedLine = "(using smoothed linear models)";
constexpr std::string_view kRules = "Number of Rules : ";

bool isModelTreeTitle(std::string_view line) {
  const std::string_view title = withoutTrailingBlanks(line);
  return title == "M5 pruned model tree:" || title == "M5 unpruned model tree:" ||
         title == "M5 pruned regression tree:" || title == "M5 unpruned regression tree:";
}

bool isRuleListTitle(std::string_view line) {
  const std::string_view title = withoutTrailingBlanks(line);
  return title == "M5 pruned model rules" || title == "M5 unpruned model rules" ||
         title == "M5 pruned regression rules" || title == "M5 unpruned regression rules";
}

/// What a split or a term names: a numeric attribute, or an indicator
/// `ATTR=v1,v2,...` on a nominal one (the value codes it holds).
struct Operand {
  std::size_t attribute = 0;
  std::vector<std::size_t> values;  // empty for a numeric attribute
};

/// `name` lies inside `line`; `operatorColumn` is where a kind mismatch is
/// reported.
Operand operandOf(std::string_view line, std::string_view name, std::size_t lineNumber, std::size_t operatorColumn,
                  ModelBuilder& builder) {
  const std::size_t nameColumn = Lines::columnOf(line, name);
  const std::size_t equals = name.find('=');
  if (equals == std::string_view::npos) {
    return {builder.attribute(name, true, lineNumber, nameColumn, operatorColumn), {}};
  }
  const std::string_view attributeName = name.substr(0, equals);
  if (attributeName.empty()) {
    throw InputError(lineNumber, nameColumn, "indicator " + quoted(name) + " names no attribute before its '='");
  }
  Operand operand{builder.attribute(attributeName, false, lineNumber, nameColumn, operatorColumn), {}};
  // A valid value may be in no printed list: known, with every indicator 0.
  builder.allowOtherValues(operand.attribute);
  std::string_view rest = name.substr(equals + 1);
  while (true) {
    const std::size_t comma = rest.find(',');
    const std::string_view value = rest.substr(0, comma);
    if (value.empty()) {
      throw InputError(lineNumber, Lines::columnOf(line, value), "indicator " + quoted(name) + " holds an empty value");
    }
    operand.values.push_back(builder.valueCode(operand.attribute, value, lineNumber, Lines::columnOf(line, value)));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return operand;
}

/// A leaf as printed: `LMk (N/E%)` or `VALUE (N/E%)`.
struct Leaf {
  std::size_t model = 0;  // k of `LMk`; 0 for a leaf that prints its value
  double value = 0;
  double weight = 0;  // N
  std::size_t column = 0;
};

Leaf readLeaf(std::string_view line, std::string_view text, std::size_t lineNumber) {
  const std::size_t open = text.find(" (");
  if (open == std::string_view::npos || !endsWith(text, "%)")) {
    throw InputError(lineNumber, Lines::columnOf(line, text),
                     "cannot read model-tree leaf " + quoted(text) + ": expected LMk (N/E%) or VALUE (N/E%)");
  }
  const std::string_view head = text.substr(0, open);
  const std::string_view counts = text.substr(open + 2, text.size() - open - 4);
  const std::size_t slash = counts.find('/');
  if (slash == std::string_view::npos) {
    throw InputError(lineNumber, Lines::columnOf(line, counts),
                     "cannot read model-tree leaf counts " + quoted(counts) + ": expected N/E");
  }
  Leaf leaf;
  leaf.column = Lines::columnOf(line, text);
  leaf.weight = numberAt(line, counts.substr(0, slash), lineNumber);
  numberAt(line, counts.substr(slash + 1), lineNumber);
  if (startsWith(head, "LM")) {
    const std::optional<std::size_t> model = readCount(head.substr(2));
    if (!model || *model == 0) {
      throw InputError(lineNumber, Lines::columnOf(line, head), quoted(head) + " names no linear model: expected LMk");
    }
    leaf.model = *model;
  } else {
    leaf.value = numberAt(line, head, lineNumber);
  }
  return leaf;
}

/// One line of the tree, after its level markers.
struct TreeLine {
  std::size_t depth = 0;
  std::string_view text;
  bool hasTest = false;
  bool lessEqual = false;  // `<=`, else `>`
  std::string_view name;
  std::string_view numberText;
  double number = 0;
  std::size_t operatorColumn = 0;
  std::optional<Leaf> leaf;
};

TreeLine readTreeLine(std::string_view line, std::size_t lineNumber) {
  TreeLine read;
  std::string_view text = line;
  while (startsWith(text, kLevelMarker)) {
    text.remove_prefix(kLevelMarker.size());
    ++read.depth;
  }
  read.text = text;
  const std::size_t colon = text.rfind(" :");
  if (colon == std::string_view::npos) {
    // Only a tree that is one leaf prints a line without a test.
    read.leaf = readLeaf(line, text, lineNumber);
    return read;
  }
  const std::string_view after = text.substr(colon + 2);
  if (!after.empty() && after != " ") {
    if (after.front() != ' ') {
      throw InputError(lineNumber, Lines::columnOf(line, after), "expected a space after the ':' of a model-tree test");
    }
    read.leaf = readLeaf(line, after.substr(1), lineNumber);
  }
  const std::string_view test = text.substr(0, colon);
  const std::size_t space = test.rfind(' ');
  const std::string_view head = space == std::string_view::npos ? std::string_view() : test.substr(0, space);
  if (endsWith(head, " <=")) {
    read.lessEqual = true;
  } else if (!endsWith(head, " > ")) {
    throw InputError(lineNumber, Lines::columnOf(line, text),
                     "cannot read model-tree line " + quoted(text) +
                         ": expected ATTRIBUTE <= NUMBER : or ATTRIBUTE >  NUMBER : (two spaces after '>')");
  }
  read.hasTest = true;
  read.name = head.substr(0, head.size() - 3);
  read.operatorColumn = Lines::columnOf(line, head.substr(head.size() - 2));
  read.numberText = test.substr(space + 1);
  read.number = numberAt(line, read.numberText, lineNumber);
  if (read.name.empty()) {
    throw InputError(lineNumber, Lines::columnOf(line, text), "model-tree test names no attribute");
  }
  return read;
}

/// A test whose two branches (`<=` then `>`) are being read.
struct OpenTest {
  std::size_t node = 0;      // index into Tree::nodes
  std::size_t depth = 0;     // the depth of its branch lines
  std::size_t branches = 0;  // read so far
  std::size_t nodeLine = 0;  // of the node whose branches these are (0 for the root)
  std::size_t testLine = 0;  // of its `<=` branch, once read: where the test is printed
  std::string_view name;     // of the `<=` branch, which the `>` branch repeats
  std::string_view numberText;
};

/// A leaf that names a linear model, and where.
struct NamedModel {
  std::size_t node = 0;
  std::size_t model = 0;
  std::size_t line = 0;
  std::size_t column = 0;
};

class ModelTreeReader {
 public:
  ModelTreeReader(const Lines& lines, std::size_t& at, ModelBuilder& builder)
      : lines_(lines), at_(at), builder_(builder) {}

  /// A list of model rules: `Rule: k`, its conditions between `IF` and
  /// `THEN` (the last rule has none), its linear model `[W/E%]`.
  Tree readRules() {
    rules_ = true;
    tree_.kind = MemberKind::RuleList;
    tree_.line = at_ + 1;
    ++at_;
    // `(using smoothed linear models) :`, or the unsmoothed ones'.
    const std::string_view models = withoutTrailingBlanks(lines_.at(at_));
    if (startsWith(models, "(using ") && endsWith(models, " linear models) :")) ++at_;
    const std::string_view countLine = lines_.at(at_);
    if (!startsWith(countLine, kRules)) failAtLine(lines_, at_, "expected 'Number of Rules : N' under the title");
    const std::optional<std::size_t> count = readCount(withoutTrailingBlanks(countLine.substr(kRules.size())));
    if (!count || *count == 0) throw InputError(at_ + 1, kRules.size() + 1, "expected a count of rules above 0");
    ++at_;
    for (std::size_t k = 1; k <= *count; ++k) {
      skipBlanks();
      readRule(k, k == *count);
    }
    skipBlanks();
    if (at_ < lines_.size() && startsWith(lines_[at_], "Rule: ")) {
      throw InputError(at_ + 1, 1, "a rule more than the " + std::to_string(*count) + " the printout counts");
    }
    for (std::size_t r = 0; r < tree_.nodes.size(); ++r) tree_.nodes[r].end = r + 1;
    return std::move(tree_);
  }

  Tree read() {
    tree_.line = at_ + 1;
    tree_.missing = MissingValues::Unanswered;
    readTitle();
    readTree();
    setBranchShares();
    skipBlanks();
    readLinearModels();
    expectRuleCount();
    resolveModelNames();
    readRuleCount();
    return std::move(tree_);
  }

 private:
  void skipBlanks() {
    while (lines_.blankAt(at_)) ++at_;
  }

  void readRule(std::size_t k, bool last) {
    const std::string heading = "Rule: " + std::to_string(k);
    if (lines_.at(at_) != heading) failAtLine(lines_, at_, "expected " + quoted(heading));
    Node rule;
    rule.leaf = true;
    rule.line = at_ + 1;
    rule.printed = builder_.keep(heading);
    ++at_;
    if (lines_.at(at_) == "IF") {
      for (++at_; lines_.at(at_) != "THEN"; ++at_) {
        const std::string_view line = lines_.at(at_);
        if (at_ >= lines_.size() || isBlank(line) || (line.front() != '\t' && line.front() != ' ')) {
          failAtLine(lines_, at_, "expected a condition '\\tATTRIBUTE <= NUMBER' or '> NUMBER', or THEN");
        }
        rule.conditions().push_back(readRuleCondition(line));
      }
      if (rule.conditions().empty()) failAtLine(lines_, at_, "a rule of no condition between IF and THEN");
      ++at_;
    } else if (!last) {
      failAtLine(lines_, at_, "expected IF: only the last rule has no conditions");
    }
    if (!lines_.blankAt(at_)) failAtLine(lines_, at_, "expected a blank line before the rule's linear model");
    ++at_;
    LinearModel model;
    model.number = k;
    model.line = at_ + 1;
    readTarget();
    for (bool first = true;; first = false) {
      if (at_ >= lines_.size()) failAtEnd(lines_, "the printout ends inside the linear model of rule " + std::to_string(k));
      if (readTermOrIntercept(model, first)) break;
    }
    if (at_ < lines_.size() && !lines_.blankAt(at_)) {
      throw InputError(at_ + 1, 1, "expected a blank line after the linear model of rule " + std::to_string(k));
    }
    tree_.linearModels.push_back(std::move(model));
    rule.linearModel = tree_.linearModels.size();
    tree_.nodes.push_back(std::move(rule));
  }

  // `\tA <= NUM` or `\tA > NUM` (an indicator `A=v,w` on a nominal one); a
  // missing value gives the row no answer, as in the model tree.
  Condition readRuleCondition(std::string_view line) {
    const std::size_t lineNumber = at_ + 1;
    // A tab, or the spaces an editor expanded it to.
    const std::string_view text = trimmed(line);
    std::size_t op = text.find(" <= ");
    const bool lessEqual = op != std::string_view::npos;
    if (!lessEqual) op = text.find(" > ");
    if (op == std::string_view::npos || op == 0) {
      throw InputError(lineNumber, Lines::columnOf(line, text), "cannot read condition " + quoted(text) + ": expected ATTRIBUTE <= NUMBER or ATTRIBUTE > NUMBER");
    }
    const std::string_view numberText = trimmed(text.substr(op + (lessEqual ? 4 : 3)));
    const Operand operand = operandOf(line, text.substr(0, op), lineNumber, Lines::columnOf(line, text) + op + 1, builder_);
    Condition condition;
    condition.attribute = operand.attribute;
    condition.missing = MissingCondition::Unanswered;
    const double number = numberAt(line, numberText, lineNumber);
    if (operand.values.empty()) {
      condition.test = lessEqual ? Test::LessEqual : Test::Greater;
      condition.number = number;
    } else {
      if (!(number >= 0 && number < 1)) {
        throw InputError(lineNumber, Lines::columnOf(line, numberText),
                         "a condition on an indicator at " + quoted(numberText) + " does not part its 0s from its 1s");
      }
      condition.test = lessEqual ? Test::NotIn : Test::In;
      condition.values = operand.values;
    }
    return condition;
  }

  void readTitle() {
    if (isRuleListTitle(lines_.at(at_))) {
      throw InputError(at_ + 1, 1,
                       "a list of model rules (Rule: k, IF ... THEN ...) is not read: print the model tree instead");
    }
    if (!isModelTreeTitle(lines_.at(at_))) return;  // a tree cut out without its title
    ++at_;
    if (withoutTrailingBlanks(lines_.at(at_)) == kSmoothedLine) ++at_;
    // A tree of tests follows a blank line; a one-leaf tree follows the title.
    if (lines_.blankAt(at_)) ++at_;
    if (at_ >= lines_.size()) failAtEnd(lines_, "the printout ends after the model tree's title, before its tree");
  }

  void readTree() {
    if (lines_.blankAt(at_)) {
      throw InputError(at_ + 1, 1, "expected the model tree's first line, not a second blank line");
    }
    const TreeLine first = readTreeLine(lines_[at_], at_ + 1);
    if (!first.hasTest) {
      if (first.depth != 0) throw InputError(at_ + 1, 1, "a one-leaf model tree has no level markers");
      addLeaf(Node{}, *first.leaf, at_ + 1);
      tree_.nodes.back().line = at_ + 1;
      tree_.nodes.back().printed = builder_.keep(first.text);
      ++at_;
      if (at_ < lines_.size() && !lines_.blankAt(at_)) {
        throw InputError(at_ + 1, 1, "a model tree that is one leaf has one line, and a blank line after it");
      }
      return;
    }
    Node root;
    tree_.nodes.push_back(root);
    std::vector<OpenTest> open{{0, 0, 0, 0, 0, {}, {}}};
    std::size_t previousDepth = 0;
    bool previousIsLeaf = false;
    for (; at_ < lines_.size() && !lines_.blankAt(at_); ++at_) {
      const std::string_view line = lines_[at_];
      const TreeLine read = readTreeLine(line, at_ + 1);
      if (!read.hasTest) {
        throw InputError(at_ + 1, Lines::columnOf(line, read.text),
                         "leaf without a test: only a model tree that is one leaf prints one so");
      }
      while (read.depth < open.back().depth) closeTest(open);
      if (read.depth > open.back().depth) {
        if (previousIsLeaf && read.depth == previousDepth + 1) {
          throw InputError(at_ + 1, Lines::columnOf(line, read.text), "test below a leaf");
        }
        throw InputError(at_ + 1, kLevelMarker.size() * open.back().depth + 1,
                         "level jumps from " + std::to_string(previousDepth) + " to " + std::to_string(read.depth) +
                             ": a line goes at most one level deeper than the line above");
      }
      addBranch(open, read, line);
      previousDepth = read.depth;
      previousIsLeaf = read.leaf.has_value();
    }
    while (!open.empty()) closeTest(open);
  }

  void addBranch(std::vector<OpenTest>& open, const TreeLine& read, std::string_view line) {
    OpenTest& test = open.back();
    const std::size_t lineNumber = at_ + 1;
    const std::size_t textColumn = Lines::columnOf(line, read.text);
    if (test.branches == 2) {
      throw InputError(lineNumber, textColumn, "a third branch: a model-tree test has two, '<=' then '>'");
    }
    if (test.branches == 0 && !read.lessEqual) {
      throw InputError(lineNumber, read.operatorColumn, "expected the '<=' branch of a test first, then its '>' branch");
    }
    if (test.branches == 1) {
      if (read.lessEqual) {
        throw InputError(lineNumber, read.operatorColumn,
                         "expected the '>' branch of the test at line " + std::to_string(test.testLine) +
                             ", not another '<='");
      }
      if (read.name != test.name || read.numberText != test.numberText) {
        throw InputError(lineNumber, textColumn,
                         "the '>' branch " + quoted(read.text) + " does not repeat the test " +
                             quoted(std::string(test.name) + " <= " + std::string(test.numberText)));
      }
    } else {
      test.name = read.name;
      test.numberText = read.numberText;
      test.testLine = lineNumber;
    }
    ++test.branches;

    Node node;
    node.line = lineNumber;
    node.printed = builder_.keep(read.text);
    const Operand operand = operandOf(line, read.name, lineNumber, read.operatorColumn, builder_);
    node.attribute = operand.attribute;
    if (operand.values.empty()) {
      node.test = read.lessEqual ? Test::LessEqual : Test::Greater;
      node.number = read.number;
    } else {
      // An indicator is 0 or 1: `<= t` takes the 0s and `> t` the 1s only
      // when 0 <= t < 1.
      if (!(read.number >= 0 && read.number < 1)) {
        throw InputError(lineNumber, Lines::columnOf(line, read.numberText),
                         "a split of indicator " + quoted(read.name) + " at " + quoted(read.numberText) +
                             " does not part its 0s from its 1s");
      }
      node.test = read.lessEqual ? Test::NotIn : Test::In;
      node.values = operand.values;
    }
    if (read.leaf) {
      addLeaf(std::move(node), *read.leaf, lineNumber);
    } else {
      tree_.nodes.push_back(std::move(node));
      open.push_back({tree_.nodes.size() - 1, read.depth + 1, 0, lineNumber, 0, {}, {}});
    }
  }

  void addLeaf(Node node, const Leaf& leaf, std::size_t lineNumber) {
    const std::size_t column = leaf.column;
    node.leaf = true;
    node.value = leaf.value;
    node.end = tree_.nodes.size() + 1;
    if (!valueLeaves_) {
      valueLeaves_ = leaf.model == 0;
    } else if (*valueLeaves_ != (leaf.model == 0)) {
      throw InputError(lineNumber, column,
                       "leaves of both kinds in one model tree: some name linear models, some print a number");
    }
    if (leaf.model != 0) namedModels_.push_back({tree_.nodes.size(), leaf.model, lineNumber, column});
    leafWeights_.emplace(tree_.nodes.size(), leaf.weight);
    tree_.nodes.push_back(std::move(node));
    ++leafCount_;
  }

  /// Ends the innermost open test, which must have both branches.
  void closeTest(std::vector<OpenTest>& open) {
    const OpenTest& test = open.back();
    if (test.branches < 2 && at_ >= lines_.size()) failAtEnd(lines_, "the printout ends inside the model tree");
    if (test.branches == 0) {
      throw InputError(test.nodeLine, 1, "test has no leaf and no line one level deeper below it");
    }
    if (test.branches == 1) {
      throw InputError(at_ + 1, 1, "the test at line " + std::to_string(test.testLine) + " has no '>' branch");
    }
    tree_.nodes[test.node].end = tree_.nodes.size();
    open.pop_back();
  }

  /// Node::weight: the rows below each node, the sum of its leaves' N of
  /// `(N/E%)`, as the tree prints them (a share is a weight over its
  /// siblings').
  void setBranchShares() {
    std::vector<Node>& nodes = tree_.nodes;
    for (std::size_t i = nodes.size(); i-- > 0;) {
      if (nodes[i].leaf) {
        nodes[i].weight = leafWeights_[i];
        continue;
      }
      nodes[i].weight = 0;
      for (std::size_t child = i + 1; child < nodes[i].end; child = nodes[child].end) {
        nodes[i].weight += nodes[child].weight;
      }
    }
  }

  void readLinearModels() {
    while (startsWith(lines_.at(at_), "LM num: ")) {
      readLinearModel();
      skipBlanks();
    }
  }

  void readLinearModel() {
    const std::string_view header = lines_[at_];
    const std::string_view numberText = withoutTrailingBlanks(header.substr(8));
    const std::optional<std::size_t> number = readCount(numberText);
    if (!number || *number == 0) {
      throw InputError(at_ + 1, 9, quoted(numberText) + " is no linear model number: expected LM num: k");
    }
    if (!modelIndex_.emplace(*number, tree_.linearModels.size()).second) {
      throw InputError(at_ + 1, 9, "linear model " + std::to_string(*number) + " printed twice");
    }
    LinearModel model;
    model.number = *number;
    model.line = at_ + 1;
    ++at_;
    readTarget();
    for (bool first = true;; first = false) {
      if (at_ >= lines_.size()) failAtEnd(lines_, "the printout ends inside linear model " + std::to_string(*number));
      if (readTermOrIntercept(model, first)) break;
    }
    if (at_ < lines_.size() && !lines_.blankAt(at_)) {
      throw InputError(at_ + 1, 1,
                       "expected a blank line after the intercept of linear model " + std::to_string(*number));
    }
    tree_.linearModels.push_back(std::move(model));
  }

  /// `TARGET = `, the same in every block.
  void readTarget() {
    if (at_ >= lines_.size()) failAtEnd(lines_, "the printout ends before the linear model's target");
    const std::string_view line = withoutTrailingBlanks(lines_[at_]);
    if (!endsWith(line, " =") || line.size() == 2) {
      throw InputError(at_ + 1, 1, "expected TARGET = after LM num: k, not " + quoted(lines_[at_]));
    }
    const std::string_view target = line.substr(0, line.size() - 2);
    if (target_.empty()) {
      target_ = std::string(target);
    } else if (target != target_) {
      throw InputError(at_ + 1, 1, "linear model of " + quoted(target) + " beside models of " + quoted(target_));
    }
    ++at_;
  }

  /// Reads one line of a model block; true when it was the intercept (the
  /// block's last line).
  bool readTermOrIntercept(LinearModel& model, bool first) {
    const std::string_view line = lines_[at_];
    const std::size_t lineNumber = at_ + 1;
    if (lines_.blankAt(at_)) {
      throw InputError(lineNumber, 1,
                       "linear model " + std::to_string(model.number) + " ends without its intercept");
    }
    // A tab, or the spaces an editor expanded it to.
    if (line.front() != '\t' && line.front() != ' ') {
      throw InputError(lineNumber, 1, "expected a term of linear model " + std::to_string(model.number) +
                                          ": a tab, then the coefficient, not " + quoted(line));
    }
    const std::string_view body = line.substr(line.find_first_not_of(" \t"));
    const std::size_t bodyColumn = Lines::columnOf(line, body);
    // Later terms and the intercept print `+ ` or `- ` and the magnitude; the
    // first term prints its number with its own sign.
    const bool signPrinted = startsWith(body, "+ ") || startsWith(body, "- ");
    if (!signPrinted && !first) {
      throw InputError(lineNumber, bodyColumn, "expected '+ ' or '- ' before the coefficient, not " + quoted(body));
    }
    std::string_view rest = signPrinted ? body.substr(2) : body;
    // A model rule's intercept ends with the rule's `[W/E%]`.
    if (rules_ && endsWith(rest, "%]") && rest.rfind(" [") != std::string_view::npos) rest = rest.substr(0, rest.rfind(" ["));
    const std::size_t star = rest.find(" * ");
    const std::string_view numberText = rest.substr(0, star);
    if (signPrinted && !numberText.empty() && (numberText.front() == '+' || numberText.front() == '-')) {
      throw InputError(lineNumber, Lines::columnOf(line, numberText), "a sign twice: expected the magnitude after it");
    }
    const double magnitude = numberAt(line, numberText, lineNumber);
    const double value = body.front() == '-' && signPrinted ? -magnitude : magnitude;
    if (star == std::string_view::npos) {
      if (!signPrinted) {
        throw InputError(lineNumber, bodyColumn, "expected '+ ' or '- ' before the intercept, or ' * ' and a term after " +
                                            quoted(numberText));
      }
      model.intercept = value;
      ++at_;
      return true;
    }
    std::string_view name = rest.substr(star + 3);
    if (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    if (name.empty()) throw InputError(lineNumber, Lines::columnOf(line, rest) + star + 3, "a term names no attribute");
    const Operand operand = operandOf(line, name, lineNumber, Lines::columnOf(line, rest) + star + 1, builder_);
    model.terms.push_back({value, operand.attribute, operand.values});
    ++at_;
    return false;
  }

  /// Every model a leaf names is printed, and every printed model named.
  void resolveModelNames() {
    std::vector<bool> named(tree_.linearModels.size(), false);
    for (const NamedModel& name : namedModels_) {
      const auto found = modelIndex_.find(name.model);
      if (found == modelIndex_.end()) {
        throw InputError(name.line, name.column,
                         "the leaf names linear model LM" + std::to_string(name.model) + ", which is not printed");
      }
      tree_.nodes[name.node].linearModel = found->second + 1;
      named[found->second] = true;
    }
    for (std::size_t m = 0; m < named.size(); ++m) {
      if (!named[m]) {
        throw InputError(tree_.linearModels[m].line, 1,
                         "linear model " + std::to_string(tree_.linearModels[m].number) + " is named by no leaf");
      }
    }
  }

  /// After the models: `Number of Rules : N`, and nothing else.
  void expectRuleCount() {
    const bool modelsDue = !valueLeaves_.value_or(false) && tree_.linearModels.empty();
    if (at_ >= lines_.size()) {
      failAtEnd(lines_, modelsDue ? "the printout ends after the model tree, before its linear models"
                                  : "the printout ends before the model tree's 'Number of Rules : N'");
    }
    if (!startsWith(lines_[at_], kRules)) {
      throw InputError(at_ + 1, 1,
                       (modelsDue ? "expected the linear models (LM num: k), not " : "expected 'Number of Rules : N', not ") +
                           quoted(lines_[at_]));
    }
  }

  /// `Number of Rules : N`: one rule a leaf.
  void readRuleCount() {
    const std::string_view line = lines_[at_];
    const std::string_view countText = withoutTrailingBlanks(line.substr(kRules.size()));
    const std::optional<std::size_t> count = readCount(countText);
    if (!count) throw InputError(at_ + 1, kRules.size() + 1, quoted(countText) + " is not a count");
    if (*count != leafCount_) {
      throw InputError(at_ + 1, kRules.size() + 1,
                       "the model tree has " + std::to_string(leafCount_) + " leaves, but the printout counts " +
                           std::to_string(*count) + " rules");
    }
    ++at_;
  }

  const Lines& lines_;
  std::size_t& at_;
  ModelBuilder& builder_;
  Tree tree_;
  std::optional<bool> valueLeaves_;  // whether the leaves print numbers, once a leaf is read
  std::size_t leafCount_ = 0;
  std::unordered_map<std::size_t, double> leafWeights_;
  std::vector<NamedModel> namedModels_;
  std::unordered_map<std::size_t, std::size_t> modelIndex_;  // printed number -> index
  std::string target_;
  bool rules_ = false;  // reading model rules, not a tree
};

}  // namespace

Tree readModelTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  if (options.target == ReadOptions::Target::Classes) {
    throw InputError(at + 1, 1, "a model tree predicts a number, where the printout tells of classes");
  }
  Model& model = builder.model();
  if (isRuleListTitle(lines.at(at))) {
    Tree rules = ModelTreeReader(lines, at, builder).readRules();
    model.predictsNumber = true;
    model.kind = "model rules: 'Rule: k', its conditions between IF and THEN, and its linear model, the first rule "
                 "that holds answering";
    return rules;
  }
  Tree tree = ModelTreeReader(lines, at, builder).read();
  model.predictsNumber = true;
  model.kind = tree.linearModels.empty() ? "a regression tree: a number at each leaf"
                                         : "a model tree: a linear model at each leaf";
  return tree;
}

}  // namespace quorvane::printout
