// The whole printout: the text before the model (options, a run's
// information), the model (one tree of any layout family, or an ensemble),
// and the text after it, which may tell the order of the classes but must hold
// nothing that reads as more of a model.

#include "printout/model_reader.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printout/caveats.h"
#include "printout/model_builder.h"
#include "printout/readers.h"

namespace quorvane::printout {
namespace {

/// The part at a reader's line is no model at all; at the top of a printout
/// that is reported as no model found.
class NoModelFound : public InputError {
 public:
  NoModelFound(std::size_t line, std::string message) : InputError(line, 1, std::move(message)) {}
};

constexpr std::string_view kNoModel = "no model found: the input holds no printout of a tree or a rule model";

enum class Family { Pruned, Cart, Id3, Stump, ModelTree, Constant, LeafModels, Alternating };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isRule(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (line.size() < 3 || (line[0] != '-' && line[0] != '=')) return false;
  return line.find_first_not_of(line[0]) == std::string_view::npos;
}

// The line after its level markers (`|` and the spaces after it, repeated),
// and the spaces after the first marker.
struct Marked {
  std::string_view content;
  std::size_t begin = 0;
  std::size_t levels = 0;
  std::size_t markerSpaces = 0;
};

Marked afterMarkers(std::string_view line) {
  Marked marked;
  std::size_t i = 0;
  while (i + 1 < line.size() && line[i] == '|' && line[i + 1] == ' ') {
    std::size_t j = i + 1;
    while (j < line.size() && line[j] == ' ') ++j;
    if (marked.levels == 0) marked.markerSpaces = j - i - 1;
    ++marked.levels;
    i = j;
  }
  marked.begin = i;
  marked.content = line.substr(i);
  return marked;
}

// `ATTR OP VALUE` with a space on each side of the operator, or a value set
// `ATTR=(V)` / `ATTR!=(V)`.
bool hasTest(std::string_view text) {
  static constexpr std::string_view kOperators[] = {"!=", "<=", ">=", "=", "<", ">"};
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (text[at - 1] != ' ') continue;
    for (const std::string_view op : kOperators) {
      if (text.substr(at, op.size()) == op && at + op.size() < text.size() && text[at + op.size()] == ' ') return true;
    }
  }
  const std::size_t set = text.find("=(");
  return set != std::string_view::npos && set > 0 && text[0] != ' ';
}

// A line of a tree of any family: marked, a leaf alone, or a test.
bool isTreeLine(std::string_view line) {
  if (isBlank(line)) return false;
  if (startsWith(line, "| ")) return true;
  if (startsWith(line, ": ") || startsWith(line, " : ")) return true;
  if (line[0] == ' ' || line[0] == '\t') return false;
  return hasTest(line);
}

bool isModelTreeTitle(std::string_view line) {
  const std::string_view title = trimmed(line);
  for (const std::string_view fixed :
       {"M5 pruned model tree:", "M5 unpruned model tree:", "M5 pruned regression tree:", "M5 unpruned regression tree:"}) {
    if (title == fixed) return true;
  }
  for (const std::string_view rules :
       {"M5 pruned model rules", "M5 unpruned model rules", "M5 pruned regression rules", "M5 unpruned regression rules"}) {
    if (startsWith(title, rules)) return true;
  }
  return false;
}

constexpr std::string_view kConstant = " predicts class value: ";

bool isConstantModel(std::string_view line) { return line.find(kConstant) != std::string_view::npos; }

// A stump: its title and a blank line, or cut out from its first fixed line.
bool isStump(const Lines& lines, std::size_t at) {
  if (!lines.blankAt(at + 1)) return false;
  return lines.at(at + 2) == "Classifications" || (lines.at(at) == "Classifications" && !isBlank(lines.at(at + 2)));
}

// Which family a tree belongs to, from its lines from `first` to its first
// blank line: the width of the level markers and the form of the leaves and
// tests.
Family familyOfTree(const Lines& lines, std::size_t first) {
  if (startsAlternatingTree(lines, first)) return Family::Alternating;
  if (leavesNameModels(lines, first)) return Family::LeafModels;
  std::size_t markerSpaces = 0;
  bool counted = false;  // `: CLASS (W/E)` or ` : LABEL (W/E) [HW/HE]`
  bool cart = false;     // `: CLASS(M/R)` or a value set
  bool bare = false;     // `: CLASS` or `: null`
  for (std::size_t i = first; i < lines.size() && !isBlank(lines[i]); ++i) {
    const Marked marked = afterMarkers(lines[i]);
    if (markerSpaces == 0) markerSpaces = marked.markerSpaces;
    const std::string_view content = marked.content;
    // `CHMIN >  7.5 : ` above its branches, leaves `LM1 (165/12.903%)`.
    if (endsWith(content, " :") || endsWith(content, "%)")) return Family::ModelTree;
    if (!content.empty() && (content.back() == ')' || content.back() == ']')) {
      const std::size_t open = content.rfind(content.back() == ')' ? '(' : '[');
      if (content.back() == ']' || (open != std::string_view::npos && open > 0 && content[open - 1] == ' ')) {
        counted = true;
      } else if (open != std::string_view::npos && content.substr(0, open).find(": ") != std::string_view::npos) {
        cart = true;
      }
    } else if (content.find(": ") != std::string_view::npos) {
      bare = true;
    }
    if (content.find("=(") != std::string_view::npos) cart = true;
  }
  if (markerSpaces == 3) return Family::Pruned;
  if (markerSpaces == 2) return cart ? Family::Cart : Family::Id3;
  if (markerSpaces == 0) {
    if (counted) return Family::Pruned;
    if (cart) return Family::Cart;
    if (bare) return Family::Id3;
  }
  throw InputError(first + 1, 1, "cannot tell the layout of the tree: its level markers and leaves are of no known form");
}

// The first line of the part at `at` that is not blank.
std::size_t skipBlank(const Lines& lines, std::size_t at) {
  while (lines.blankAt(at)) ++at;
  return at;
}

// The family of the part at `at` (its first line, not blank), found by its
// look; throws where the part is of a kind no header can compute.
Family familyAt(const Lines& lines, std::size_t at) {
  if (at >= lines.size()) throw NoModelFound(at + 1, std::string(kNoModel));
  const std::string_view line = lines[at];
  if (isModelTreeTitle(line)) return Family::ModelTree;
  if (isConstantModel(line)) return Family::Constant;
  if (isStump(lines, at)) return Family::Stump;
  if (!isTreeLine(line) && isRule(lines.at(at + 1))) {
    const std::size_t tree = skipBlank(lines, at + 2);
    if (tree >= lines.size() || !isTreeLine(lines[tree])) {
      throw NoModelFound(at + 1, "no model found: the title and its rule have no tree below them");
    }
    if (startsAlternatingTree(lines, tree)) return Family::Alternating;
    return leavesNameModels(lines, tree) ? Family::LeafModels : Family::Pruned;
  }
  // A tree cut out without its title starts with a tree line; a test without
  // a leaf followed by a blank line is rather a title.
  if (isTreeLine(line) && !lines.blankAt(at + 1)) return familyOfTree(lines, at);
  if (isTreeLine(line) && (line.back() == ')' || line.back() == ']' || line.find(": ") != std::string_view::npos)) {
    return familyOfTree(lines, at);
  }
  // A title, then the tree after no, one or two blank lines.
  if (startsWith(lines.at(at + 1), "Out of bag error")) {
    throw InputError(at + 1, 1,
                     "an ensemble that prints none of its trees (only its out-of-bag error): a header needs every tree");
  }
  const std::size_t tree = skipBlank(lines, at + 1);
  if (tree >= lines.size() || !isTreeLine(lines[tree])) {
    throw NoModelFound(at + 1, std::string(kNoModel));
  }
  return familyOfTree(lines, tree);
}

// A constant model of a number: `NAME predicts class value: 105.62`.
Tree readConstant(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  const std::string_view line = lines[at];
  const std::size_t label = line.find(kConstant) + kConstant.size();
  const std::string_view text = trimmed(line.substr(label));
  const auto value = readNumber(text);
  if (!value || options.target == ReadOptions::Target::Classes) {
    throw InputError(at + 1, label + 1,
                     "a constant model of classes: the printout gives its class but not the class distribution a "
                     "header must give");
  }
  Tree tree;
  tree.line = at + 1;
  Node& leaf = tree.nodes.emplace_back();
  leaf.leaf = true;
  leaf.value = *value;
  leaf.end = 1;
  leaf.line = at + 1;
  leaf.printed = builder.keep(line);
  builder.model().predictsNumber = true;
  ++at;
  return tree;
}

// Options as the learners print them: `-A`, `-S 0.5`, quoted values taken
// whole (they are the options of a part, not of the model).
std::vector<std::string_view> optionTokens(std::string_view text) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size()) break;
    const std::size_t begin = i;
    if (text[i] == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] == '\\') ++i;
      }
      tokens.push_back(text.substr(begin, std::min(i + 1, text.size()) - begin));
      ++i;
      continue;
    }
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    tokens.push_back(text.substr(begin, i - begin));
  }
  return tokens;
}

// `-A` anywhere (also among the options of the members, after `--`) makes
// leaves Laplace leaves; `-S NUM` before `--` is the shrinkage.
void readOptions(std::string_view text, ReadOptions& options) {
  const std::vector<std::string_view> tokens = optionTokens(text);
  bool members = false;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    if (tokens[t] == "--") members = true;
    if (tokens[t] == "-A") options.laplace = true;
    if (!members && tokens[t] == "-S" && t + 1 < tokens.size()) {
      if (const auto shrinkage = readNumber(tokens[t + 1])) options.shrinkage = *shrinkage;
    }
  }
}

// `Attributes:   17` and then each column's name on a line of its own,
// indented; returns the index of the last name's line. A list that does not
// hold as many names as it counts is no list of the columns, and is left.
std::size_t readAttributeList(const Lines& lines, std::size_t at, std::vector<std::string>& columns) {
  const std::optional<std::size_t> count = readCount(trimmed(lines[at].substr(11)));
  if (!count) return at;
  std::vector<std::string> names;
  std::size_t i = at + 1;
  for (; i < lines.size() && names.size() < *count; ++i) {
    const std::string_view line = lines[i];
    if (line.empty() || (line[0] != ' ' && line[0] != '\t') || isBlank(line)) break;
    const std::string_view name = trimmed(line);
    checkName(name, i + 1, Lines::columnOf(line, name));
    names.emplace_back(name);
  }
  if (names.size() != *count) return at;
  columns = std::move(names);
  return i - 1;
}

// The run's information: `Scheme:` (the learner and its options) up to
// `=== Classifier model ... ===`. Returns the line after that.
std::size_t readRunInformation(const Lines& lines, std::size_t at, ReadOptions& options,
                               std::vector<std::string>& columns) {
  const std::size_t start = at;
  for (++at; at < lines.size(); ++at) {
    const std::string_view line = lines[at];
    if (startsWith(line, "Scheme:")) {
      std::string_view scheme = trimmed(line.substr(7));
      const std::size_t learner = scheme.find_first_of(" \t");
      readOptions(learner == std::string_view::npos ? std::string_view() : scheme.substr(learner), options);
      options.optionsShown = true;
    }
    if (startsWith(line, "Attributes:")) at = readAttributeList(lines, at, columns);
    if (startsWith(line, "=== Classifier model") && endsWith(trimmed(line), "===")) return at + 1;
  }
  throw InputError(start + 1, 1, "the run information has no '=== Classifier model ... ===' line before the model");
}

// Blank lines, an `Options:` line, a run's information and the heading of
// its model before the model.
std::size_t skipPreamble(const Lines& lines, ReadOptions& options, std::vector<std::string>& columns) {
  std::size_t at = 0;
  for (;;) {
    at = skipBlank(lines, at);
    if (at >= lines.size()) return at;
    const std::string_view line = lines[at];
    if (startsWith(line, "Options:")) {
      readOptions(line.substr(8), options);
      options.optionsShown = true;
      ++at;
    } else if (trimmed(line) == "=== Run information ===") {
      at = readRunInformation(lines, at, options, columns);
    } else if (startsWith(line, "=== Classifier model") && endsWith(trimmed(line), "===")) {
      // The model cut out of a run's output from its heading on.
      ++at;
    } else {
      return at;
    }
  }
}

// `  0 49  1 |  b = Iris-versicolor`: the class after ` = `.
std::optional<std::string_view> matrixClass(std::string_view line) {
  const std::size_t bar = line.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  bool number = false;
  for (std::size_t i = 0; i < bar; ++i) {
    const char c = line[i];
    if (!isDigit(c) && c != '.' && c != ' ' && c != '\t') return std::nullopt;
    number = number || isDigit(c);
  }
  if (!number) return std::nullopt;
  std::size_t i = bar + 1;
  while (i < line.size() && line[i] == ' ') ++i;
  const std::size_t label = i;
  while (i < line.size() && line[i] != ' ') ++i;
  if (i == label || line.substr(i, 3) != " = ") return std::nullopt;
  return line.substr(i + 3);
}

// The classes of the first confusion matrix from `at` on, in its order, and
// the line of its first row.
struct Matrix {
  std::vector<std::string> classes;
  std::size_t line = 0;
};

// Every class name of the matrix is checked at its line, whether or not the
// model turns out to be one of classes: it may name a header's class.
Matrix firstMatrix(const Lines& lines, std::size_t at) {
  Matrix matrix;
  for (std::size_t i = at; i < lines.size(); ++i) {
    const auto name = matrixClass(lines[i]);
    if (!name) {
      if (!matrix.classes.empty()) break;
      continue;
    }
    checkName(*name, i + 1, Lines::columnOf(lines[i], *name));
    if (matrix.classes.empty()) matrix.line = i + 1;
    if (std::find(matrix.classes.begin(), matrix.classes.end(), *name) == matrix.classes.end()) {
      matrix.classes.emplace_back(*name);
    }
  }
  return matrix;
}

// What the evaluation says the model predicts.
ReadOptions::Target evaluationTarget(const Lines& lines) {
  bool classes = false;
  bool number = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (startsWith(line, "Correctly Classified Instances") || matrixClass(line)) classes = true;
    if (startsWith(line, "Correlation coefficient")) number = true;
  }
  if (classes == number) return ReadOptions::Target::Unknown;
  return classes ? ReadOptions::Target::Classes : ReadOptions::Target::Number;
}

// `LM_1:`, `FT_1:`: the heading of a model that a leaf names.
bool isModelHeading(std::string_view line) {
  line = trimmed(line);
  if (line.size() < 4 || line.back() != ':') return false;
  const std::size_t underscore = line.find('_');
  if (underscore == std::string_view::npos || underscore == 0) return false;
  const std::string_view number = line.substr(underscore + 1, line.size() - underscore - 2);
  return !number.empty() && std::all_of(number.begin(), number.end(), isDigit);
}

// Why the line at `i` after the model reads as more of a model, or nothing
// when it is text outside the model.
std::optional<std::string> moreModel(const Lines& lines, std::size_t i) {
  const std::string_view line = lines[i];
  if (isBlank(line) || matrixClass(line)) return std::nullopt;
  if (startsWith(line, "===") && endsWith(trimmed(line), "===")) return std::nullopt;
  const std::string after = ": a printout holds one model, and nothing after it may read as more of one";
  if (isModelHeading(line) || startsWith(line, "LM num:") || startsWith(line, "Leaf number:")) {
    return "the start of models that leaves name, after a model whose leaves name none" + after;
  }
  if (startsWith(line, "Number of Leaves") || startsWith(line, "Size of the tree") ||
      startsWith(line, "Size of the Tree") || startsWith(line, "Number of Leaf Nodes") ||
      startsWith(line, "Number of Rules")) {
    return "the totals of a second tree after the model" + after;
  }
  if (isRule(lines.at(i + 1)) && !isRule(line)) return "a second tree printout (a title and its rule)" + after;
  if (isModelTreeTitle(line) || isConstantModel(line) || startsEnsemble(lines, i) ||
      trimmed(line) == "Classifications" || startsWith(line, "Rule: ")) {
    return "a second model after the model" + after;
  }
  if (isTreeLine(line)) return "a tree line after the end of the tree" + after;
  return std::nullopt;
}

void checkNothingMore(const Lines& lines, std::size_t at) {
  for (std::size_t i = at; i < lines.size(); ++i) {
    if (const auto why = moreModel(lines, i)) throw InputError(i + 1, 1, *why);
  }
}

// A tree whose leaves name models of classes, by what they name.
std::string leafModelWords(const Tree& tree) {
  const bool bayes = !tree.classModels.empty() && tree.classModels.front().naiveBayes;
  if (bayes) return "a tree with naive-Bayes leaves: '|   ' level markers, leaves ': NB k' and their counts";
  const bool functional = std::any_of(tree.nodes.begin(), tree.nodes.end(), [](const Node& n) {
    return n.leaf && n.printed.find(": FT_") != std::string::npos;
  });
  return functional ? "a functional tree: '|   ' level markers, leaves ': FT_k' and their logistic models"
                    : "a logistic model tree: '|   ' level markers, leaves ': LM_k' and their logistic models";
}

// What a pruned tree's nodes show, in words of familyWords.
struct PrunedForms {
  bool heldOut = false;   // a leaf with held-out counts `[HW/HE]`
  bool notIn = false;     // a `!=` branch
  bool grafted = false;   // a grafted leaf `(A|C)`
  bool smoothed = false;  // a Laplace-smoothed leaf
};

// One walk over the nodes, where a walk a form cost four over a million.
PrunedForms prunedForms(const Tree& tree) {
  PrunedForms forms;
  for (const Node& n : tree.nodes) {
    forms.notIn = forms.notIn || n.test == Test::NotIn;
    forms.smoothed = forms.smoothed || !n.classScores().empty();
    if (!n.leaf) continue;
    forms.heldOut = forms.heldOut || endsWith(n.printed, "]");
    forms.grafted = forms.grafted || n.printed.find('|') != std::string::npos;
  }
  return forms;
}

std::string familyWords(Family family, const Model& model) {
  const Tree& tree = model.members.front();
  switch (family) {
    case Family::Pruned: {
      // The colon leaves' form decides with a tolerance, the spaced one without.
      const bool spaced = tree.tieMargin == 0;
      const PrunedForms forms = prunedForms(tree);
      const bool heldOut = forms.heldOut;
      if (model.predictsNumber) {
        return std::string("a regression tree: '|   ' level markers, leaves ' : VALUE (W/MSE)'") +
               (heldOut ? " with held-out counts '[HW/HMSE]'" : "");
      }
      if (spaced) {
        return std::string("a tree of classes: '|   ' level markers, leaves ' : CLASS (W/E)'") +
               (heldOut ? " with held-out counts '[HW/HE]'" : "");
      }
      std::string words = "a pruned tree of classes: '|   ' level markers, leaves ': CLASS (W/E)'";
      if (forms.notIn) words += ", binary nominal splits ('=' / '!=')";
      if (forms.grafted) words += ", grafted leaves ('(A|C)')";
      if (forms.smoothed) words += ", Laplace-smoothed leaves";
      return words;
    }
    case Family::Cart: return "a CART-style tree: '|  ' level markers, leaves ': CLASS(M/R)'";
    case Family::Id3: return "an ID3-style tree: '|  ' level markers, leaves ': CLASS' without counts";
    case Family::Stump: return model.predictsNumber ? "a decision stump of a number" : "a decision stump";
    case Family::ModelTree:
      return tree.linearModels.empty() ? "an M5 regression tree" : "an M5 model tree with linear models at its leaves";
    case Family::Constant: return "a constant model of a number";
    case Family::LeafModels: return leafModelWords(tree);
    case Family::Alternating: return "an alternating tree: '|  ' level markers, splitters '(k)', prediction values summed";
  }
  return "a tree";
}

std::string ensembleWords(const Model& model) {
  std::string words = "an ensemble of " + std::to_string(model.members.size()) +
                      (model.members.size() == 1 ? " tree" : " trees");
  switch (model.combination) {
    case Combination::Single: break;
    case Combination::Mean: words += model.predictsNumber ? ", the mean of their numbers" : ", the mean of their distributions"; break;
    case Combination::Vote: words += ", weighted votes"; break;
    case Combination::Additive: words += ", added to a constant with a shrinkage"; break;
  }
  return words;
}

// What a member of the other tree families is, in words; empty for a tree
// of another family. Their ensemble's header walks every member alike: one
// family, one split tolerance.
std::string otherFamilyOf(const Tree& tree) {
  if (tree.kind == MemberKind::Alternating) return "an alternating tree";
  if (tree.classModels.empty()) return "";
  const bool bayes = std::any_of(tree.classModels.begin(), tree.classModels.end(),
                                 [](const ClassModel& m) { return m.naiveBayes; });
  if (bayes) return "a tree with naive-Bayes leaves";
  return tree.splitTolerance > 0 ? "a functional tree" : "a logistic model tree";
}

// An ensemble whose members are alternating trees or trees whose leaves name
// models of classes is read when they are all of one of these families.
void refuseMixedFamilies(const Model& model) {
  if (model.members.size() < 2 && model.combination == Combination::Single) return;
  const std::string first = otherFamilyOf(model.members.front());
  for (const Tree& tree : model.members) {
    const std::string family = otherFamilyOf(tree);
    if (family == first) continue;
    const std::string what = family.empty() ? "a tree of another layout" : family;
    throw InputError(tree.line, 1,
                     "an ensemble's member that is " + what + " where the first is " +
                         (first.empty() ? "a tree of another layout" : first) +
                         ": the members of an ensemble of alternating trees or of trees whose leaves name models "
                         "are all of one family");
  }
}

// What every reader's model must hold to be written.
void checkModel(const Model& model) {
  if (model.members.empty()) throw InputError(1, 1, std::string(kNoModel));
  for (const Tree& tree : model.members) {
    if (tree.nodes.empty()) throw InputError(tree.line == 0 ? 1 : tree.line, 1, "a tree of no node");
  }
  if (!model.predictsNumber && model.classes.empty()) {
    throw InputError(model.members.front().line == 0 ? 1 : model.members.front().line, 1,
                     "a model of classes that names no class");
  }
}

// The user's options replace any the printout shows.
void useGivenOptions(const ReadFacts& facts, ReadOptions& options) {
  if (!facts.optionsGiven) return;
  Warnings* const warnings = options.warnings;
  options = ReadOptions();
  options.warnings = warnings;
  readOptions(facts.options, options);
  options.optionsShown = true;
}

// A model of classes whose printout declares no class order numbers them as
// met, and knows no class that no leaf names.
void warnUndeclaredClasses(const Model& model, const ModelBuilder& builder, std::size_t modelLine,
                           Warnings& warnings) {
  if (model.predictsNumber || builder.classesDeclared()) return;
  warnings.add("class order", modelLine, 1,
               "the printout declares no class order (no confusion matrix): the classes are numbered as the model "
               "names them, and a class that no leaf names is not in the header; give the data set with --data, or "
               "the whole printout",
               "The printout declared no class order: classes are numbered as the model names them, and a class "
               "no leaf names is not among them.");
}

// The tree at `at` by the reader of `family`, its family found already.
Tree readTreeOfFamily(Family family, const Lines& lines, std::size_t& at, const ReadOptions& options,
                      ModelBuilder& builder) {
  switch (family) {
    case Family::Pruned: return readPrunedTree(lines, at, options, builder);
    case Family::Cart: return readCartTree(lines, at, options, builder);
    case Family::Id3: return readId3Tree(lines, at, options, builder);
    case Family::Stump: return readStump(lines, at, options, builder);
    case Family::ModelTree: return readModelTree(lines, at, options, builder);
    case Family::Constant: return readConstant(lines, at, options, builder);
    case Family::LeafModels: return readLeafModelTree(lines, at, options, builder);
    case Family::Alternating: return readAlternatingTree(lines, at, options, builder);
  }
  throw InputError(at + 1, 1, std::string(kNoModel));
}

void readWholeModel(const Lines& lines, const ReadFacts& facts, const std::vector<std::string>& seedClasses,
                    Model& model, Warnings& warnings) {
  ReadOptions options;
  options.warnings = &warnings;
  std::vector<std::string> columns;
  std::size_t at = skipPreamble(lines, options, columns);
  if (at >= lines.size()) throw InputError(1, 1, std::string(kNoModel));
  useGivenOptions(facts, options);
  options.modelLine = at + 1;
  options.target = evaluationTarget(lines);
  options.dataGiven = facts.data != nullptr;
  const Matrix matrix = firstMatrix(lines, at);
  ModelBuilder builder(model);
  // The declared classes first, so that readers know how many the data has.
  if (options.target == ReadOptions::Target::Classes) {
    for (const std::string& name : matrix.classes) builder.classCode(name, matrix.line, 1);
  }
  for (const std::string& name : seedClasses) builder.classCode(name, options.modelLine, 1);
  std::optional<Family> family;
  // A rule model inside an ensemble or a wrapper is read as its member.
  const std::optional<RuleFamily> rules =
      startsEnsemble(lines, at) || startsWrappedLearner(lines, at) ? std::nullopt : findRuleModel(lines, at);
  if (rules) {
    model.members.push_back(readRuleModel(*rules, lines, at, options, builder));
    model.combination = Combination::Single;
  } else if (startsEnsemble(lines, at)) {
    readEnsemble(lines, at, options, builder);
  } else {
    try {
      const bool wrapped = startsWrappedLearner(lines, at);
      Tree tree = wrapped ? readWrappedLearner(lines, at, options, builder) : Tree();
      if (tree.kind != MemberKind::RuleList) family = familyAt(lines, wrapped ? tree.line - 1 : at);
      // Where the tree starts at `at`, its family is the one just found (no
      // rule model starts there: found above), and the second look at every
      // line of a large tree is spared.
      if (!wrapped) {
        tree = family && skipBlank(lines, at) == at ? readTreeOfFamily(*family, lines, at, options, builder)
                                                    : readTreePrintout(lines, at, options, builder);
      }
      model.members.push_back(std::move(tree));
    } catch (const NoModelFound&) {
      refuseOtherModelKinds(lines, at);
      throw InputError(1, 1, std::string(kNoModel));
    }
    model.combination = Combination::Single;
  }
  checkNothingMore(lines, at);
  refuseMixedFamilies(model);
  if (model.predictsNumber && !matrix.classes.empty()) {
    throw InputError(matrix.line, 1, "a confusion matrix after a model that predicts a number");
  }
  if (!model.predictsNumber && !matrix.classes.empty()) builder.markClassesDeclared();
  declareClassOrder(model, model.predictsNumber ? std::vector<std::string>() : matrix.classes);
  checkModel(model);
  if (model.kind.empty()) model.kind = family ? familyWords(*family, model) : ensembleWords(model);
  useColumnOrder(columns, model);
  if (facts.data != nullptr) {
    applyDataSet(*facts.data, lines, model);
    builder.markClassesDeclared();
  }
  warnUndeclaredClasses(model, builder, options.modelLine, warnings);
  shareUnplacedErrors(model, warnings);
  checkPrintedPrecision(model, lines, facts.data, warnings);
}

}  // namespace

Tree readRuleModel(RuleFamily family, const Lines& lines, std::size_t& at, const ReadOptions& options,
                   ModelBuilder& builder) {
  at = skipBlank(lines, at);
  switch (family) {
    case RuleFamily::RuleList: return readRuleList(lines, at, options, builder);
    case RuleFamily::DecisionList: return readDecisionList(lines, at, options, builder);
    case RuleFamily::OneRule: return readOneRule(lines, at, options, builder);
    case RuleFamily::RippleDown: return readRippleDown(lines, at, options, builder);
    case RuleFamily::Conjunctive: return readConjunctiveRule(lines, at, options, builder);
    case RuleFamily::Prism: return readPrismRules(lines, at, options, builder);
    case RuleFamily::DecisionTable: return readDecisionTable(lines, at, options, builder);
  }
  throw InputError(at + 1, 1, "a rule model of no family read");
}

Tree readTreePrintout(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  at = skipBlank(lines, at);
  // An ensemble's member may be a rule model.
  if (const std::optional<RuleFamily> rules = findRuleModel(lines, at)) return readRuleModel(*rules, lines, at, options, builder);
  return readTreeOfFamily(familyAt(lines, at), lines, at, options, builder);
}

void Warnings::add(std::string_view kind, std::size_t line, std::size_t column, std::string message,
                   std::string caveat) {
  if (has(kind)) return;
  kinds_.emplace_back(kind);
  diagnostics_.push_back({line, column, std::move(message)});
  caveats_.push_back(std::move(caveat));
}

bool Warnings::has(std::string_view kind) const {
  return std::find(kinds_.begin(), kinds_.end(), kind) != kinds_.end();
}

void warnOptionAssumed(const ReadOptions& options, std::string_view kind, const std::string& assumption) {
  if (options.optionsShown || options.warnings == nullptr) return;
  options.warnings->add(kind, options.modelLine, 1,
                        "the printout shows no options (no 'Options:' or 'Scheme:' line): " + assumption +
                            "; give the learner's options with --options, or the whole printout",
                        "The printout showed no options: " + assumption + ".");
}

ReadResult readModel(std::string_view text, const ReadFacts& facts) {
  ReadResult result;
  Warnings warnings;
  try {
    refuseOtherInputs(text);
    const Lines lines(text);
    // The readers must know every class the data declares (a leaf's errors
    // go to the other class only where there are two): a first reading tells
    // which of the data set's columns holds them.
    std::vector<std::string> seedClasses;
    if (facts.data != nullptr) {
      Model first;
      Warnings ignored;
      ReadFacts without = facts;
      without.data = nullptr;
      readWholeModel(lines, without, {}, first, ignored);
      seedClasses = declaredClasses(*facts.data, first);
    }
    readWholeModel(lines, facts, seedClasses, result.model, warnings);
    result.warnings = warnings.diagnostics();
    std::stable_sort(result.warnings.begin(), result.warnings.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    result.model.caveats = warnings.caveats();
  } catch (const InputError& error) {
    result.model = Model();
    result.errors.push_back(error.diagnostic());
  }
  return result;
}

}  // namespace quorvane::printout
