// Decision stumps: one test with three branches, the third for a missing
// value.
//
//   TITLE
//
//   Classifications
//
//   petallength <= 2.45 : Iris-setosa        (or `pension = none : bad`)
//   petallength > 2.45 : Iris-versicolor     (or `pension != none : good`)
//   petallength is missing : Iris-setosa
//
//   Class distributions
//
//   petallength <= 2.45                      (a block a branch: its line
//   Iris-setosa<TAB>Iris-versicolor<TAB>      without the class, the classes
//   1.0<TAB>0.0<TAB>                          in declared order, their
//   ...                                       probabilities)
//
// A stump of a number prints numbers for classes and no distributions. The
// attribute's name may hold spaces and text like ` <= `, so it is taken from
// the `is missing` line, and a class from its block's line.

#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printout/readers.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kClassifications = "Classifications";
constexpr std::string_view kDistributions = "Class distributions";
constexpr std::string_view kClassMark = " : ";
constexpr std::string_view kMissingSuffix = " is missing";
constexpr std::size_t kBranches = 3;

void expectBlank(const Lines& lines, std::size_t index, std::string_view where) {
  if (!lines.blankAt(index)) failAtLine(lines, index, "expected a blank line " + std::string(where));
}

void expectLine(const Lines& lines, std::size_t index, std::string_view text) {
  if (lines.at(index) != text) {
    failAtLine(lines, index, "expected `" + std::string(text) + "`" +
                                 (index < lines.size() ? ", found " + quoted(lines[index]) : std::string()));
  }
}

// One of the three classification lines: the branch's test and what it
// gives, cut apart.
struct Branch {
  std::size_t index = 0;  // into the lines
  std::string_view test;
  std::string_view answer;
};

// The first two branches' tests, after the attribute's name: ` <= NUM` and
// ` > NUM`, or ` = VALUE` and ` != VALUE`. Fills the three children.
void readTests(const Lines& lines, const Branch (&branches)[kBranches], ModelBuilder& builder, Node (&children)[kBranches]) {
  const Branch& missing = branches[2];
  if (!endsWith(missing.test, kMissingSuffix) || missing.test.size() == kMissingSuffix.size()) {
    failAt(lines, missing.index, missing.test,
           "expected the third branch `ATTR is missing`, found " + quoted(missing.test));
  }
  const std::string_view name = missing.test.substr(0, missing.test.size() - kMissingSuffix.size());
  std::string_view rest[2];
  for (std::size_t b = 0; b < 2; ++b) {
    if (!startsWith(branches[b].test, name)) {
      failAt(lines, branches[b].index, branches[b].test,
             "expected a test of " + quoted(name) + ", the attribute of line " + std::to_string(missing.index + 1));
    }
    rest[b] = branches[b].test.substr(name.size());
  }
  const bool numeric = startsWith(rest[0], " <= ");
  const std::string_view firstOperator = numeric ? " <= " : " = ";
  const std::string_view secondOperator = numeric ? " > " : " != ";
  for (std::size_t b = 0; b < 2; ++b) {
    const std::string_view op = b == 0 ? firstOperator : secondOperator;
    if (!startsWith(rest[b], op)) {
      const std::string expected = b == 0 ? "`ATTR <= NUM` or `ATTR = VALUE`"
                                   : numeric ? "`ATTR > NUM` after `ATTR <= NUM`"
                                             : "`ATTR != VALUE` after `ATTR = VALUE`";
      failAt(lines, branches[b].index, rest[b], "expected " + expected + ", found " + quoted(branches[b].test));
    }
  }
  const Branch& first = branches[0];
  const std::size_t attribute =
      builder.attribute(name, numeric, first.index + 1, Lines::columnOf(lines[first.index], name),
                        Lines::columnOf(lines[first.index], rest[0].substr(1)));
  const std::string_view split = rest[0].substr(firstOperator.size());
  const std::string_view otherSplit = rest[1].substr(secondOperator.size());
  if (otherSplit != split) {
    failAt(lines, branches[1].index, otherSplit,
           "expected " + quoted(split) + " of line " + std::to_string(first.index + 1) + ", found " + quoted(otherSplit));
  }
  for (Node& child : children) child.attribute = attribute;
  if (numeric) {
    const std::optional<double> number = readNumber(split);
    if (!number) failAt(lines, first.index, split, "expected a number, found " + quoted(split));
    children[0].test = Test::LessEqual;
    children[1].test = Test::Greater;
    children[0].number = *number;
    children[1].number = *number;
  } else {
    const std::size_t code = builder.valueCode(attribute, split, first.index + 1, Lines::columnOf(lines[first.index], split));
    children[0].test = Test::In;
    children[1].test = Test::NotIn;
    children[0].values = {code};
    children[1].values = {code};
    // The `!=` branch takes every other value, printed or not.
    builder.allowOtherValues(attribute);
  }
  children[2].test = Test::Missing;
}

// `NAME<TAB>NAME<TAB>...` or `NUM<TAB>NUM<TAB>...`: each part followed by a
// tab.
std::vector<std::string_view> tabParts(const Lines& lines, std::size_t index, std::string_view what) {
  const std::string_view line = lines.at(index);
  // The last part's tab is at the line's end, where an editor may strip it.
  if (index >= lines.size() || line.empty()) {
    failAtLine(lines, index, "expected the " + std::string(what) + ", each followed by a tab");
  }
  std::vector<std::string_view> parts;
  std::string_view rest = line;
  while (!rest.empty()) {
    const std::size_t tab = rest.find('\t');
    if (tab == 0) failAt(lines, index, rest, "an empty part between two tabs");
    parts.push_back(rest.substr(0, tab));
    if (tab == std::string_view::npos) break;
    rest.remove_prefix(tab + 1);
  }
  return parts;
}

// One block of the class distributions: the branch's line, the classes, the
// probabilities.
struct Block {
  std::size_t index = 0;  // of its first line
  std::vector<std::string_view> classes;
  std::vector<double> probabilities;
};

Block readBlock(const Lines& lines, std::size_t index) {
  Block block;
  block.index = index;
  if (index >= lines.size() || isBlank(lines[index])) failAtLine(lines, index, "expected a branch's distribution");
  block.classes = tabParts(lines, index + 1, "class names");
  for (std::size_t c = 0; c < block.classes.size(); ++c) {
    for (std::size_t d = 0; d < c; ++d) {
      if (block.classes[d] == block.classes[c]) {
        failAt(lines, index + 1, block.classes[c], "the class " + quoted(block.classes[c]) + " is named twice");
      }
    }
  }
  const std::vector<std::string_view> numbers = tabParts(lines, index + 2, "class probabilities");
  if (numbers.size() != block.classes.size()) {
    failAtLine(lines, index + 2,
               "expected " + std::to_string(block.classes.size()) + " probabilities, one a class, found " +
                   std::to_string(numbers.size()));
  }
  double sum = 0;
  for (const std::string_view text : numbers) {
    std::optional<double> p = readNumber(text);
    // A sum of weights can print a few units in the last place outside
    // [0, 1]: that is noise of the arithmetic, clamped; more is nonsense.
    constexpr double kNoise = 4 * std::numeric_limits<double>::epsilon();
    if (p && *p < 0 && *p >= -kNoise) p = 0.0;
    if (p && *p > 1 && *p <= 1 + kNoise) p = 1.0;
    if (!p || *p < 0 || *p > 1) failAt(lines, index + 2, text, "expected a probability, found " + quoted(text));
    block.probabilities.push_back(*p);
    sum += *p;
  }
  if (std::fabs(sum - 1) > 1e-6) {
    failAtLine(lines, index + 2, "the probabilities sum to " + std::to_string(sum) + ", not 1");
  }
  return block;
}

// Each classification line is its block's line, ` : ` and the class; the
// class is the first most probable of its block.
void readClassAnswers(const Lines& lines, Branch (&branches)[kBranches], const Block (&blocks)[kBranches],
                      ModelBuilder& builder, Node (&children)[kBranches]) {
  for (std::size_t b = 1; b < kBranches; ++b) {
    if (blocks[b].classes != blocks[0].classes) {
      failAtLine(lines, blocks[b].index + 1,
                 "the classes differ from those of line " + std::to_string(blocks[0].index + 2));
    }
  }
  // The blocks list the classes in the order the data declares them.
  std::vector<std::size_t> codes;
  for (const std::string_view name : blocks[0].classes) {
    codes.push_back(builder.classCode(name, blocks[0].index + 2, Lines::columnOf(lines[blocks[0].index + 1], name)));
  }
  const std::size_t classes = builder.model().classes.size();
  for (std::size_t b = 0; b < kBranches; ++b) {
    Branch& branch = branches[b];
    const std::string_view line = lines[branch.index];
    const std::string_view test = lines[blocks[b].index];
    if (!startsWith(line, test) || !startsWith(line.substr(test.size()), kClassMark)) {
      failAt(lines, branch.index, line,
             "the branch is not the one of its distribution, line " + std::to_string(blocks[b].index + 1) + ": " +
                 quoted(test));
    }
    branch.test = line.substr(0, test.size());
    branch.answer = line.substr(test.size() + kClassMark.size());
    std::size_t printed = blocks[b].classes.size();
    for (std::size_t c = 0; c < blocks[b].classes.size(); ++c) {
      if (blocks[b].classes[c] == branch.answer) printed = c;
    }
    if (printed == blocks[b].classes.size()) {
      failAt(lines, branch.index, branch.answer,
             "the class " + quoted(branch.answer) + " is none of the distributions' classes");
    }
    std::size_t best = 0;
    for (std::size_t c = 1; c < blocks[b].probabilities.size(); ++c) {
      if (blocks[b].probabilities[c] > blocks[b].probabilities[best]) best = c;
    }
    if (best != printed) {
      failAt(lines, branch.index, branch.answer,
             "the class " + quoted(branch.answer) + " is not the most probable of its distribution (line " +
                 std::to_string(blocks[b].index + 3) + ")");
    }
    Node& leaf = children[b];
    leaf.classCode = codes[printed];
    leaf.distribution.assign(classes, 0.0);
    for (std::size_t c = 0; c < codes.size(); ++c) leaf.distribution[codes[c] - 1] = blocks[b].probabilities[c];
  }
}

// A stump of a number: `TEST : NUM`, the number after the last ` : `. When
// a branch gives no number and nothing says the model predicts one, the
// stump is one of classes without its distributions (expected at
// `distributionsLine`).
void readNumberAnswers(const Lines& lines, Branch (&branches)[kBranches], bool predictsNumber,
                       std::size_t distributionsLine, Node (&children)[kBranches]) {
  for (std::size_t b = 0; b < kBranches; ++b) {
    Branch& branch = branches[b];
    const std::string_view line = lines[branch.index];
    const std::size_t mark = line.rfind(kClassMark);
    const std::optional<double> value =
        mark == std::string_view::npos ? std::nullopt : readNumber(line.substr(mark + kClassMark.size()));
    if (!value && predictsNumber) {
      failAt(lines, branch.index, mark == std::string_view::npos ? line : line.substr(mark + kClassMark.size()),
             "expected `TEST : NUM`, the number a branch predicts, found " + quoted(line));
    }
    if (!value) {
      failAtLine(lines, distributionsLine,
                 "expected `Class distributions` (or, for a stump of a number, `TEST : NUM` on line " +
                     std::to_string(branch.index + 1) + ")");
    }
    branch.test = line.substr(0, mark);
    branch.answer = line.substr(mark + kClassMark.size());
    children[b].value = *value;
  }
}

}  // namespace

Tree readStump(const Lines& lines, std::size_t& at, const ReadOptions& options, ModelBuilder& builder) {
  Tree tree;
  tree.line = at + 1;
  std::size_t i = at;
  // Cut out without its title, a stump starts at its fixed first line.
  if (!(lines.at(i) == kClassifications && lines.at(i + 2) != kClassifications)) {
    expectBlank(lines, i + 1, "after the title");
    i += 2;
  }
  expectLine(lines, i, kClassifications);
  expectBlank(lines, i + 1, "after `Classifications`");
  i += 2;
  Branch branches[kBranches];
  for (std::size_t b = 0; b < kBranches; ++b, ++i) {
    if (i >= lines.size() || isBlank(lines[i])) {
      failAtLine(lines, i, "expected the stump's three branches: `<=`, `>`, `is missing` or `=`, `!=`, `is missing`");
    }
    branches[b].index = i;
  }
  // A stump of a number cut out alone may end here.
  if (i < lines.size()) expectBlank(lines, i, "after the three branches");
  const bool ofClasses = lines.at(i + 1) == kDistributions;
  if (ofClasses && options.target == ReadOptions::Target::Number) {
    failAtLine(lines, i + 1, "class distributions in a model that predicts a number");
  }
  if (!ofClasses && options.target == ReadOptions::Target::Classes) expectLine(lines, i + 1, kDistributions);

  Node children[kBranches];
  if (ofClasses) {
    expectBlank(lines, i + 2, "after `Class distributions`");
    Block blocks[kBranches];
    for (std::size_t b = 0; b < kBranches; ++b) blocks[b] = readBlock(lines, i + 3 + 3 * b);
    readClassAnswers(lines, branches, blocks, builder, children);
    i += 3 + 3 * kBranches;
    // The blank line that ends the stump is read with it.
    if (i < lines.size()) expectBlank(lines, i, "after the class distributions");
  } else {
    readNumberAnswers(lines, branches, options.target == ReadOptions::Target::Number, i + 1, children);
    builder.model().predictsNumber = true;
  }
  readTests(lines, branches, builder, children);
  at = i < lines.size() ? i + 1 : lines.size();

  tree.nodes.resize(1 + kBranches);
  tree.nodes[0].end = tree.nodes.size();
  for (std::size_t b = 0; b < kBranches; ++b) {
    Node& node = tree.nodes[1 + b];
    node = std::move(children[b]);
    node.leaf = true;
    node.end = b + 2;
    // A missing value takes the third branch: no shares are taken.
    node.weight = 1;
    node.line = branches[b].index + 1;
    node.printed = builder.keep(lines[branches[b].index]);
  }
  return tree;
}

}  // namespace quorvane::printout
