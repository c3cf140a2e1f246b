// Trees whose leaves name models of classes, in the pruned-tree layout
// (`|   ` level markers, `<=` `>` `=` `!=` tests):
//
//   logistic leaves     `: LM_k:A/B (N)` or `: FT_k:A/B (N)`, and after the
//                       tree's totals a block `LM_k:` of `Class j :` (j the
//                       class's 0-based index in declared order), an
//                       intercept and `[A] * COEF` / `[A=V] * COEF` terms
//   functional trees    also splits `Nc#i <= NUM` on a constructed value, the
//                       probability of class index c by the model of the
//                       block `FT_Nc#i:`, and leaves `: Class=c` of class
//                       index c alone
//   naive-Bayes leaves  `: NB k`, and after the tree a block `Leaf number: k
//                       Naive Bayes Classifier` of counts per attribute
//                       label and class, then the totals
//
// Each leaf gets the model it names; a row with a value missing at a split
// is answered by weights the printout does not hold: no answer. No learner's
// sample shows a constructed split or a leaf of one class: they are read as
// the layout above shows them.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/readers.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kMarker = "|   ";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), isDigit);
}

bool isRule(std::string_view line) {
  if (line.size() < 3 || (line[0] != '-' && line[0] != '=')) return false;
  return line.find_first_not_of(line[0]) == std::string_view::npos;
}

// What a leaf names: `LM_3`, `FT_3` (a logistic model), `NB 3` (naive Bayes);
// or a constructed split, `N0#1` (the model `FT_N0#1`).
struct LeafName {
  bool naiveBayes = false;
  std::string prefix;  // `LM`, `FT`; empty for naive Bayes
  std::size_t number = 0;
  std::string constructed;  // `N0#1`; empty for a leaf's model
};

// `LM_1:32/64 (390)`, `FT_1:15/15 (50)`, `NB 3`: the model named, or nothing.
std::optional<LeafName> leafName(std::string_view label) {
  if (startsWith(label, "NB ")) {
    const std::string_view number = label.substr(3);
    if (!readCount(number) || number.size() > 9) return std::nullopt;
    return LeafName{true, "", *readCount(number), ""};
  }
  if (!endsWith(label, ")")) return std::nullopt;
  const std::size_t open = label.rfind(" (");
  if (open == std::string_view::npos || !readNumber(label.substr(open + 2, label.size() - open - 3))) {
    return std::nullopt;
  }
  const std::string_view name = label.substr(0, open);
  const std::size_t underscore = name.find('_');
  const std::size_t colon = name.find(':');
  if (underscore == std::string_view::npos || colon == std::string_view::npos || colon < underscore) {
    return std::nullopt;
  }
  const std::string_view prefix = name.substr(0, underscore);
  const std::string_view number = name.substr(underscore + 1, colon - underscore - 1);
  if ((prefix != "LM" && prefix != "FT") || !readCount(number) || number.size() > 9) return std::nullopt;
  const std::string_view fraction = name.substr(colon + 1);
  const std::size_t slash = fraction.find('/');
  if (slash == std::string_view::npos || !readNumber(fraction.substr(0, slash)) ||
      !readNumber(fraction.substr(slash + 1))) {
    return std::nullopt;
  }
  return LeafName{false, std::string(prefix), *readCount(number), ""};
}

// A constructed value of a functional tree: `N0#1`, the probability of class
// index 0 by the model `FT_N0#1`.
bool isConstructed(std::string_view name) {
  const std::size_t hash = name.find('#');
  return name.size() > 3 && name[0] == 'N' && hash != std::string_view::npos && allDigits(name.substr(1, hash - 1)) &&
         allDigits(name.substr(hash + 1));
}

// The label after the last `: ` of a tree line's text, if it names a model;
// `: Class=c`, the functional tree's leaf of one class, too.
std::optional<std::size_t> leafLabelAt(std::string_view text) {
  const std::size_t colon = lastSeparator(text, ": ");
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string_view label = text.substr(colon + 2);
  // Every name of a model starts so; a class's label seldom does, and its
  // first byte alone mostly tells.
  const char first = label.empty() ? '\0' : label[0];
  if (first != 'L' && first != 'F' && first != 'N' && first != 'C') return std::nullopt;
  const bool named = startsWith(label, "LM_") || startsWith(label, "FT_") || startsWith(label, "NB ");
  if ((named && leafName(label)) || startsWith(label, "Class=")) return colon + 2;
  return std::nullopt;
}

// `LM_1:`, `FT_12:`: the heading of a leaf's logistic model; `FT_N0#1:`, of
// a constructed value's.
std::optional<LeafName> logisticHeading(std::string_view line) {
  if (!endsWith(line, ":")) return std::nullopt;
  const std::size_t underscore = line.find('_');
  if (underscore == std::string_view::npos) return std::nullopt;
  const std::string_view prefix = line.substr(0, underscore);
  const std::string_view number = line.substr(underscore + 1, line.size() - underscore - 2);
  if (prefix == "FT" && isConstructed(number)) return LeafName{false, "FT", 0, std::string(number)};
  if ((prefix != "LM" && prefix != "FT") || !readCount(number) || number.size() > 9) return std::nullopt;
  return LeafName{false, std::string(prefix), *readCount(number), ""};
}

constexpr std::string_view kBayesHeading = "Leaf number: ";
constexpr std::string_view kBayesTail = " Naive Bayes Classifier";

std::optional<std::size_t> bayesHeading(std::string_view line) {
  if (!startsWith(line, kBayesHeading) || !endsWith(line, kBayesTail)) return std::nullopt;
  const std::string_view number =
      line.substr(kBayesHeading.size(), line.size() - kBayesHeading.size() - kBayesTail.size());
  if (!readCount(number) || number.size() > 9) return std::nullopt;
  return *readCount(number);
}

// The whitespace-separated words of `text`.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t begin = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > begin) out.push_back(text.substr(begin, i - begin));
  }
  return out;
}

constexpr std::string_view kOperators[] = {" <= ", " != ", " > ", " = "};

class LeafModelReader {
 public:
  LeafModelReader(const Lines& lines, const ReadOptions& options, ModelBuilder& builder)
      : lines_(lines), options_(options), builder_(builder) {}

  Tree read(std::size_t& at) {
    tree_.line = at + 1;
    tree_.missing = MissingValues::Unanswered;
    if (!isBlank(lines_.at(at)) && isRule(lines_.at(at + 1))) {
      at += 2;
      while (lines_.blankAt(at)) ++at;
    }
    if (at >= lines_.size()) failAtEnd(lines_, "the printout ends before the tree");
    readTree(at);
    readAfterTree(at);
    for (const Leaf& leaf : leaves_) {
      const std::size_t model = modelOf(leaf.name);
      if (model == 0) {
        throw InputError(leaf.line, leaf.column,
                         "the leaf names " + nameText(leaf.name) + ", and no block of that model follows the tree");
      }
      tree_.nodes[leaf.node].classModel = model;
    }
    refuseOutsideFunctionalTrees();
    for (const Leaf& split : splits_) {
      const std::size_t model = modelOf(split.name);
      if (model == 0) {
        throw InputError(split.line, split.column,
                         "the split compares the constructed value " + quoted(split.name.constructed) +
                             ", and no block " + quoted("FT_" + split.name.constructed + ":") +
                             " of its model follows the tree");
      }
      tree_.nodes[split.node].splitModel = model;
    }
    for (const ClassModel& model : tree_.classModels) {
      const auto names = [&](const Leaf& leaf) {
        return leaf.name.naiveBayes == model.naiveBayes && leaf.name.number == model.number &&
               leaf.name.constructed == model.constructed;
      };
      const bool named = std::any_of(leaves_.begin(), leaves_.end(), names) ||
                         std::any_of(splits_.begin(), splits_.end(), names);
      if (!named) throw InputError(model.line, 1, "the block of a model that no leaf or split names");
    }
    if (!readTotals_) failAt(at, "expected the tree's totals 'Number of Leaves  : N' and 'Size of the tree : N'");
    // Naive-Bayes and functional trees split as pruned trees do, with a
    // tolerance; the logistic model tree's splits compare plainly.
    const bool plain = !leaves_.empty() && leaves_.front().name.prefix == "LM";
    tree_.splitTolerance = plain ? 0 : 1e-6;
    warnRoundedCoefficients();
    for (ClassModel& model : tree_.classModels) {
      if (!model.naiveBayes) model.decimals = coefficientDecimals_;
    }
    builder_.model().predictsNumber = false;
    return std::move(tree_);
  }

 private:
  struct Leaf {
    std::size_t node = 0;
    LeafName name;
    std::size_t line = 0;
    std::size_t column = 0;
  };

  [[noreturn]] void failAt(std::size_t index, const std::string& message) const {
    if (index >= lines_.size()) failAtEnd(lines_, message);
    throw InputError(index + 1, 1, message);
  }

  static std::string nameText(const LeafName& name) {
    return name.naiveBayes ? "'NB " + std::to_string(name.number) + "'"
                           : "'" + name.prefix + "_" + std::to_string(name.number) + "'";
  }

  std::size_t modelOf(const LeafName& name) const {
    for (std::size_t m = 0; m < tree_.classModels.size(); ++m) {
      const ClassModel& model = tree_.classModels[m];
      if (model.naiveBayes == name.naiveBayes && model.number == name.number && model.constructed == name.constructed) {
        return m + 1;
      }
    }
    return 0;
  }

  // Constructed splits and leaves of one class are a functional tree's: a
  // tree whose leaves name `LM_k` or `NB k` models has neither.
  void refuseOutsideFunctionalTrees() const {
    const auto other = std::find_if(leaves_.begin(), leaves_.end(),
                                    [](const Leaf& leaf) { return leaf.name.prefix != "FT"; });
    if (other == leaves_.end()) return;
    const std::string kind = other->name.naiveBayes ? "naive-Bayes" : "'LM_k' logistic";
    if (!splits_.empty()) {
      throw InputError(splits_.front().line, splits_.front().column,
                       "a split on a constructed value in a tree whose leaves name " + kind +
                           " models: only a functional tree (of 'FT_k' leaves) splits so");
    }
    if (!classLeaves_.empty()) {
      throw InputError(classLeaves_.front().line, classLeaves_.front().column,
                       "a leaf of one class ('Class=c') in a tree whose leaves name " + kind +
                           " models: only a functional tree (of 'FT_k' leaves) has such leaves");
    }
  }

  // Class index `digits` (0-based, declared order) as a class code; refused
  // at (line, column) where it names no declared class.
  std::size_t classOfIndex(std::string_view digits, std::size_t line, std::size_t column, std::string_view what) const {
    const std::size_t classes = builder_.model().classes.size();
    if (classes == 0) {
      throw InputError(line, column,
                       std::string(what) + " names a class by its index in the declared order, and the printout "
                       "declares none: give the data set with --data, or the whole printout with its confusion "
                       "matrix");
    }
    const auto index = digits.size() <= 9 ? readCount(digits) : std::nullopt;
    if (!index || *index >= classes) {
      throw InputError(line, column,
                       std::string(what) + " names class index " + quoted(digits) + ", and the printout declares " +
                           std::to_string(classes) + " classes (0 to " + std::to_string(classes - 1) + ")");
    }
    return *index + 1;
  }

  void readTree(std::size_t& at) {
    const std::vector<TreeLine> treeLines = readTreeLines(lines_, at, kMarker);
    std::vector<std::size_t> open;  // the inner node open at each level
    for (const TreeLine& line : treeLines) {
      const std::size_t lineNumber = line.index + 1;
      const std::size_t column = line.level * kMarker.size() + 1;
      if (tree_.nodes.empty() && startsWith(line.text, ": ")) {
        if (treeLines.size() > 1) {
          throw InputError(treeLines[1].index + 1, 1, "line after a tree that is one leaf: a blank line ends the tree");
        }
        Node& root = tree_.nodes.emplace_back();
        addLeaf(root, 0, line.text.substr(2), lineNumber, 3);
        root.line = lineNumber;
        root.printed = builder_.keep(line.text);
        break;
      }
      if (tree_.nodes.empty()) {
        tree_.nodes.emplace_back();
        open.push_back(0);
      }
      while (open.size() > line.level + 1) closeNode(open);
      if (open.size() < line.level + 1) {
        throw InputError(lineNumber, column,
                         "test below a leaf: a line goes one level deeper only below a test without a leaf");
      }
      const std::size_t index = tree_.nodes.size();
      Node& node = tree_.nodes.emplace_back();
      node.line = lineNumber;
      node.printed = builder_.keep(line.text);
      const std::optional<std::size_t> label = leafLabelAt(line.text);
      const std::string_view test = label ? line.text.substr(0, *label - 2) : line.text;
      readTest(test, index, lineNumber, column);
      if (label) {
        addLeaf(tree_.nodes[index], index, line.text.substr(*label), lineNumber, column + *label);
      } else {
        open.push_back(index);
      }
    }
    while (!open.empty()) closeNode(open);
    at = treeLines.back().index + 1;
  }

  void closeNode(std::vector<std::size_t>& open) {
    Node& node = tree_.nodes[open.back()];
    node.end = tree_.nodes.size();
    if (node.end == open.back() + 1) {
      throw InputError(node.line, 1, "test has no leaf and no line one level deeper below it");
    }
    open.pop_back();
  }

  void addLeaf(Node& node, std::size_t index, std::string_view label, std::size_t line, std::size_t column) {
    node.leaf = true;
    node.end = index + 1;
    if (startsWith(label, "Class=")) {
      const std::size_t code = classOfIndex(label.substr(6), line, column, "the leaf " + quoted(label));
      node.classCode = code;
      node.distribution.assign(builder_.model().classes.size(), 0.0);
      node.distribution[code - 1] = 1;
      classLeaves_.push_back({index, LeafName{}, line, column});
      return;
    }
    const std::optional<LeafName> name = leafName(label);
    if (!name) {
      throw InputError(line, column,
                       "cannot read the leaf: expected 'LM_k:A/B (N)', 'FT_k:A/B (N)', 'Class=c' or 'NB k'");
    }
    if (!leaves_.empty() && leaves_.front().name.naiveBayes != name->naiveBayes) {
      throw InputError(line, column, "a leaf of another kind of model than the tree's first leaf names");
    }
    leaves_.push_back({index, *name, line, column});
  }

  void readTest(std::string_view text, std::size_t index, std::size_t line, std::size_t column) {
    Node& node = tree_.nodes[index];
    std::size_t at = std::string_view::npos;
    std::string_view op;
    for (const std::string_view candidate : kOperators) {
      const std::size_t found = text.find(candidate);
      if (found != std::string_view::npos && found > 0 && found < at) {
        at = found;
        op = candidate;
      }
    }
    if (at == std::string_view::npos || at + op.size() >= text.size()) {
      throw InputError(line, column,
                       "cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of <= > = != with a "
                       "space on each side, and a leaf ': LM_k:A/B (N)', ': FT_k:A/B (N)' or ': NB k'");
    }
    const std::string_view name = text.substr(0, at);
    const std::string_view value = text.substr(at + op.size());
    const std::size_t opColumn = column + at + 1;
    const std::size_t valueColumn = column + at + op.size();
    const bool numeric = op == " <= " || op == " > ";
    if (isConstructed(name)) {
      // `N2#5`: the probability of class index 2 by the model `FT_N2#5`.
      if (!numeric) {
        throw InputError(line, opColumn,
                         "the constructed value " + quoted(name) +
                             " is a class's probability: it is compared with '<=' or '>', not " + quoted(trimmed(op)));
      }
      node.splitClass = classOfIndex(name.substr(1, name.find('#') - 1), line, column,
                                     "the constructed value " + quoted(name));
      node.test = op == " <= " ? Test::LessEqual : Test::Greater;
      node.number = numberAt(lines_[line - 1], value, line);
      splits_.push_back({index, LeafName{false, "FT", 0, std::string(name)}, line, column});
      return;
    }
    node.attribute = builder_.attribute(name, numeric, line, column, opColumn);
    if (numeric) {
      node.test = op == " <= " ? Test::LessEqual : Test::Greater;
      node.number = numberAt(lines_[line - 1], value, line);
    } else {
      node.test = op == " = " ? Test::In : Test::NotIn;
      node.values = {builder_.valueCode(node.attribute, value, line, valueColumn)};
      if (node.test == Test::NotIn) builder_.allowOtherValues(node.attribute);
    }
  }

  // The totals and the models' blocks after the tree, in either order.
  void readAfterTree(std::size_t& at) {
    for (;;) {
      while (lines_.blankAt(at)) ++at;
      if (at >= lines_.size()) return;
      const std::string_view line = lines_[at];
      if (startsWith(line, "Number of Leaves")) {
        checkTotal(at, leaves_.size() + classLeaves_.size(), "leaves");
        ++at;
      } else if (startsWith(line, "Size of the")) {
        checkTotal(at, tree_.nodes.size(), "nodes");
        readTotals_ = true;
        ++at;
      } else if (const auto logistic = logisticHeading(line)) {
        readLogistic(at, *logistic);
      } else if (const auto bayes = bayesHeading(line)) {
        readBayes(at, *bayes);
      } else {
        return;
      }
    }
  }

  void checkTotal(std::size_t index, std::size_t counted, std::string_view what) const {
    const std::string_view line = lines_[index];
    const std::size_t colon = line.find(':');
    const std::string_view number = colon == std::string_view::npos ? std::string_view() : trimmed(line.substr(colon + 1));
    const auto total = readCount(number);
    if (!total) throw InputError(index + 1, 1, "cannot read the totals line: expected 'NAME : N'");
    if (*total != counted) {
      throw InputError(index + 1, Lines::columnOf(line, number),
                       "the tree has " + std::to_string(counted) + " " + std::string(what) + " but its totals say " +
                           std::to_string(*total) + ": lines of the tree are missing or extra");
    }
  }

  ClassModel& newModel(std::size_t at, bool naiveBayes, std::size_t number, const std::string& constructed = "") {
    const LeafName name{naiveBayes, "", number, constructed};
    if (modelOf(name) != 0) {
      const std::string which = constructed.empty() ? std::to_string(number) : quoted(constructed);
      throw InputError(at + 1, 1, "a second block of the model " + which);
    }
    ClassModel& model = tree_.classModels.emplace_back();
    model.naiveBayes = naiveBayes;
    model.number = number;
    model.constructed = constructed;
    model.line = at + 1;
    return model;
  }

  std::size_t declaredClasses(std::size_t at) const {
    const std::size_t classes = builder_.model().classes.size();
    if (classes == 0) {
      throw InputError(at + 1, 1,
                       "the logistic models name classes by their index in the declared order ('Class 0 :'), and the "
                       "printout declares none: give the data set with --data, or the whole printout with its "
                       "confusion matrix");
    }
    return classes;
  }

  // `LM_k:`, then per class `Class j :`, the intercept `NUM +` and the terms
  // `[A] * NUM +` (the last without `+`), a blank line after each class.
  void readLogistic(std::size_t& at, const LeafName& name) {
    const std::size_t classes = declaredClasses(at);
    ClassModel& model = newModel(at, false, name.number, name.constructed);
    ++at;
    for (std::size_t k = 0; k < classes; ++k) {
      while (lines_.blankAt(at)) ++at;
      const std::string expected = "Class " + std::to_string(k) + " :";
      if (lines_.at(at) != expected) {
        failAt(at, "expected " + quoted(expected) + ": a logistic model gives one function a class, of the " +
                       std::to_string(classes) + " the printout declares");
      }
      LinearModel& logit = model.logits.emplace_back();
      logit.number = k;
      logit.line = at + 1;
      ++at;
      bool more = true;
      bool first = true;
      while (more) {
        if (at >= lines_.size() || isBlank(lines_[at])) failAt(at, "the function ends after a '+': a term follows it");
        std::string_view line = lines_[at];
        more = endsWith(line, " +");
        if (more) line = withoutTrailingBlanks(line.substr(0, line.size() - 2));
        if (first) {
          logit.intercept = numberAt(lines_[at], line, at + 1);
          notePrecision(line, at);
          first = false;
        } else {
          readTerm(line, at, logit);
        }
        ++at;
      }
    }
  }

  // The most decimals of the coefficients printed with a fraction, and the
  // line of the first.
  void notePrecision(std::string_view number, std::size_t at) {
    const std::size_t point = number.find('.');
    if (point == std::string_view::npos || number.find_first_of("eE") != std::string_view::npos) return;
    const std::size_t decimals = number.size() - point - 1;
    if (decimals > 6) return;
    coefficientDecimals_ = std::max(coefficientDecimals_, decimals);
    if (coefficientLine_ == 0) coefficientLine_ = at + 1;
  }

  void warnRoundedCoefficients() const {
    if (options_.warnings == nullptr || coefficientLine_ == 0) return;
    options_.warnings->add("rounded coefficients", coefficientLine_, 1,
                           "the logistic models' coefficients are printed with at most " +
                               std::to_string(coefficientDecimals_) +
                               " decimals: a row's functions can differ from the learner's by half a unit times "
                               "each value, and its probabilities with them",
                           "Logistic-model coefficients are printed with at most " +
                               std::to_string(coefficientDecimals_) +
                               " decimals: probabilities can differ from the learner's.");
  }

  void readTerm(std::string_view text, std::size_t at, LinearModel& logit) {
    const std::string_view line = lines_[at];
    const std::size_t close = text.find("] * ");
    if (!startsWith(text, "[") || close == std::string_view::npos) {
      throw InputError(at + 1, 1, "cannot read the term: expected '[ATTRIBUTE] * NUMBER' or '[ATTRIBUTE=VALUE] * NUMBER'");
    }
    const std::string_view inside = text.substr(1, close - 1);
    Term& term = logit.terms.emplace_back();
    term.coefficient = numberAt(line, trimmed(text.substr(close + 4)), at + 1);
    notePrecision(trimmed(text.substr(close + 4)), at);
    const std::size_t equals = inside.find('=');
    if (equals != std::string_view::npos) {
      const std::string_view name = inside.substr(0, equals);
      term.attribute = builder_.attribute(name, false, at + 1, 2, 2);
      term.values = {builder_.valueCode(term.attribute, inside.substr(equals + 1), at + 1, equals + 3)};
      builder_.allowOtherValues(term.attribute);
      return;
    }
    const Model& model = builder_.model();
    for (const Attribute& attribute : model.attributes) {
      if (attribute.name == inside && !attribute.numeric) {
        throw InputError(at + 1, 2,
                         "the term " + quoted("[" + std::string(inside) + "]") + " of the nominal attribute " +
                             quoted(inside) + " is its value index (0 the first declared value, 1 the second), "
                             "which its tests do not tell");
      }
    }
    term.attribute = builder_.attribute(inside, true, at + 1, 2, 2);
    builder_.model().attributes[term.attribute].bareTerm = true;
    if (options_.warnings != nullptr && !options_.dataGiven) {
      options_.warnings->add("bare terms", at + 1, 1,
                             "the term " + quoted("[" + std::string(inside) + "]") +
                                 " is a number, or the value index of a two-valued nominal attribute (0 its first "
                                 "declared value, 1 the second): read as a number unless the data set given with "
                                 "--data declares it nominal",
                             "A bare term '[A]' of a logistic model is read as a number (a two-valued nominal "
                             "attribute's value index 0 or 1) where no data set told otherwise.");
    }
  }

  // `Leaf number: k Naive Bayes Classifier`, the classes and their priors
  // over a rule of `=`, then per attribute its name, a line a label of
  // counts per class, and `[total]`.
  void readBayes(std::size_t& at, std::size_t number) {
    ClassModel& model = newModel(at, true, number);
    ++at;
    while (lines_.blankAt(at)) ++at;
    if (trimmed(lines_.at(at)) != "Class") failAt(at, "expected 'Class' above the classes of the leaf's model");
    ++at;
    const std::vector<std::string_view> header = words(lines_.at(at));
    if (header.size() < 2 || header[0] != "Attribute") {
      failAt(at, "expected 'Attribute' and the classes of the leaf's model");
    }
    std::vector<std::size_t> codes;
    for (std::size_t k = 1; k < header.size(); ++k) {
      codes.push_back(builder_.classCode(header[k], at + 1, Lines::columnOf(lines_[at], header[k])));
    }
    const std::size_t classes = codes.size();
    ++at;
    const std::size_t priorLine = at;
    const std::vector<std::string_view> priors = words(lines_.at(at));
    if (priors.size() != classes) failAt(at, "expected the " + std::to_string(classes) + " classes' priors '(P)'");
    ++at;
    if (!isRule(lines_.at(at))) failAt(at, "expected a rule of '=' under the priors");
    ++at;
    const auto byCode = [&](const std::vector<double>& read) {
      std::vector<double> out(builder_.model().classes.size(), 0.0);
      for (std::size_t k = 0; k < classes; ++k) out[codes[k] - 1] = read[k];
      return out;
    };
    for (;;) {
      while (lines_.blankAt(at)) ++at;
      const std::string_view line = lines_.at(at);
      if (at >= lines_.size() || line[0] == ' ' || bayesHeading(line) || startsWith(line, "Number of Leaves") ||
          startsWith(line, "Size of the") || startsWith(line, "Time taken") || startsWith(line, "===")) {
        break;
      }
      CountTable& table = model.tables.emplace_back();
      table.line = at + 1;
      readCounts(at, table, classes, byCode);
    }
    if (model.tables.empty()) failAt(at, "expected the counts of the leaf's model, an attribute a block");
    // The class counts are at least an attribute's total less the Laplace 1
    // of each of its labels (one with a missing value counts less): the most
    // of any attribute, Laplace-smoothed, gives the priors where the printed
    // ones (2 decimals) confirm it. Where a class's rows have values missing
    // in every attribute the counts do not hold them: the printed priors.
    const std::size_t all = builder_.model().classes.size();
    std::vector<double> rows(all, 0.0);
    for (const CountTable& table : model.tables) {
      for (std::size_t k = 0; k < all; ++k) {
        rows[k] = std::max(rows[k], table.totals[k] - static_cast<double>(table.labels.size()));
      }
    }
    double sum = 0;
    for (const double r : rows) sum += r;
    model.priors.resize(all);
    for (std::size_t k = 0; k < all; ++k) model.priors[k] = (rows[k] + 1) / (sum + static_cast<double>(all));
    std::vector<double> printed(all, 0.0);
    bool confirmed = true;
    double printedSum = 0;
    for (std::size_t k = 0; k < classes; ++k) {
      const std::string_view text = priors[k];
      const auto value = text.size() > 2 && text.front() == '(' && text.back() == ')'
                             ? readNumber(text.substr(1, text.size() - 2))
                             : std::nullopt;
      if (!value || *value < 0 || *value > 1) {
        throw InputError(priorLine + 1, Lines::columnOf(lines_[priorLine], text), "expected a prior '(P)'");
      }
      printed[codes[k] - 1] = *value;
      printedSum += *value;
      confirmed = confirmed && std::fabs(*value - model.priors[codes[k] - 1]) <= 0.005 + 1e-9;
    }
    if (confirmed) return;
    if (!(printedSum > 0)) throw InputError(priorLine + 1, 1, "priors that are all 0");
    for (std::size_t k = 0; k < all; ++k) model.priors[k] = printed[k] / printedSum;
    model.priorsPrinted = true;
    if (options_.warnings != nullptr) {
      options_.warnings->add("bayes priors", priorLine + 1, 1,
                             "the leaf's priors are not what its counts give (rows whose values are all missing are "
                             "in no count): the printed priors are taken, with their 2 decimals, and the leaf's "
                             "probabilities can differ from the learner's",
                             "A naive-Bayes leaf whose counts do not give its priors takes the printed ones (2 "
                             "decimals): its probabilities can differ slightly from the learner's.");
    }
  }

  template <typename ByCode>
  void readCounts(std::size_t& at, CountTable& table, std::size_t classes, const ByCode& byCode) {
    const std::string_view name = lines_[at];
    const std::size_t nameLine = at + 1;
    ++at;
    std::vector<std::string_view> labels;
    std::vector<std::size_t> labelLines;
    std::vector<std::vector<double>> counts;
    for (;; ++at) {
      const std::string_view line = lines_.at(at);
      if (at >= lines_.size() || isBlank(line) || line[0] != ' ') {
        failAt(at, "the counts of " + quoted(name) + " end without their '[total]' line");
      }
      const std::vector<std::string_view> parts = words(line);
      if (parts.size() < classes + 1) failAt(at, "expected a label and " + std::to_string(classes) + " counts");
      std::vector<double> read;
      for (std::size_t k = parts.size() - classes; k < parts.size(); ++k) read.push_back(numberAt(line, parts[k], at + 1));
      const std::size_t first = Lines::columnOf(line, parts.front()) - 1;
      const std::size_t last = Lines::columnOf(line, parts[parts.size() - classes - 1]) - 1 +
                               parts[parts.size() - classes - 1].size();
      const std::string_view label = line.substr(first, last - first);
      if (label == "[total]") {
        table.totals = byCode(read);
        ++at;
        break;
      }
      labels.push_back(label);
      labelLines.push_back(at);
      counts.push_back(byCode(read));
    }
    if (labels.empty()) failAt(at - 1, "a '[total]' line without labels above it");
    const bool numeric = startsWith(labels.front(), "'(") || labels.front() == "'All'";
    table.attribute = builder_.attribute(name, numeric, nameLine, 1, 1);
    for (std::size_t l = 0; l < labels.size(); ++l) {
      CountLabel& label = table.labels.emplace_back();
      label.counts = counts[l];
      const std::size_t line = labelLines[l];
      const std::size_t column = Lines::columnOf(lines_[line], labels[l]);
      if (numeric) {
        readInterval(labels[l], line, column, label);
        // Each interval starts where the one above ends, from -inf to inf:
        // a number's label is the first whose high end it does not pass.
        const double from = l == 0 ? -std::numeric_limits<double>::infinity() : table.labels[l - 1].high;
        const bool last = l + 1 == labels.size();
        if (label.low != from || (last && label.high != std::numeric_limits<double>::infinity())) {
          throw InputError(line + 1, column,
                           "the intervals of " + quoted(name) +
                               " do not follow one another from -inf to inf: each starts where the one above ends");
        }
      } else {
        label.code = builder_.valueCode(table.attribute, labels[l], line + 1, column);
      }
    }
  }

  // `'(-inf-2.2]'`, `'(2.2-5.05]'`, `'(5.05-inf)'`, `'All'`: (low, high].
  void readInterval(std::string_view text, std::size_t line, std::size_t column, CountLabel& label) const {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::string cannot = "cannot read the interval: expected '(A-B]', '(-inf-B]', '(A-inf)' or 'All'";
    if (text == "'All'") {
      label.low = -inf;
      label.high = inf;
      return;
    }
    if (text.size() < 6 || !startsWith(text, "'(") || (!endsWith(text, "]'") && !endsWith(text, ")'"))) {
      throw InputError(line + 1, column, cannot);
    }
    const std::string_view inside = text.substr(2, text.size() - 4);
    std::size_t dash = std::string_view::npos;
    for (std::size_t i = 1; i < inside.size(); ++i) {
      if (inside[i] == '-' && (isDigit(inside[i - 1]) || inside[i - 1] == 'f' || inside[i - 1] == '.')) {
        dash = i;
        break;
      }
    }
    if (dash == std::string_view::npos) throw InputError(line + 1, column, cannot);
    const std::string_view low = inside.substr(0, dash);
    const std::string_view high = inside.substr(dash + 1);
    const auto lowValue = low == "-inf" ? std::optional<double>(-inf) : readNumber(low);
    const auto highValue = high == "inf" ? std::optional<double>(inf) : readNumber(high);
    if (!lowValue || !highValue || !(*lowValue < *highValue) || (high == "inf") != endsWith(text, ")'")) {
      throw InputError(line + 1, column, cannot);
    }
    label.low = *lowValue;
    label.high = *highValue;
  }

  const Lines& lines_;
  const ReadOptions& options_;
  ModelBuilder& builder_;
  Tree tree_;
  std::vector<Leaf> leaves_;
  std::vector<Leaf> splits_;       // the constructed splits, each naming its model
  std::vector<Leaf> classLeaves_;  // the leaves of one class
  bool readTotals_ = false;
  std::size_t coefficientDecimals_ = 0;
  std::size_t coefficientLine_ = 0;
};

}  // namespace

bool leavesNameModels(const Lines& lines, std::size_t first) {
  for (std::size_t i = first; i < lines.size() && !isBlank(lines[i]); ++i) {
    // The level markers hold no colon: the label is found as well in the
    // whole line.
    if (leafLabelAt(lines[i])) return true;
  }
  return false;
}

Tree readLeafModelTree(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  return LeafModelReader(lines, options, builder).read(at);
}

}  // namespace quorvane::printout
