// The readers of CART-style and best-first trees, ID3-style trees and
// decision stumps, on the sample printouts and on damaged copies of them.
// Expected answers are worked by hand from the printed numbers.

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printout/lines.h"
#include "printout/model.h"
#include "printout/model_builder.h"
#include "printout/readers.h"
#include "tests/samples.h"

namespace quorvane::printout {
namespace {

// Inside a test body `Test` is the test class's base.
using TestKind = Test;
using Reader = std::function<Tree(const Lines&, std::size_t&, const ReadOptions&, ModelBuilder&)>;

using quorvane::testing::sample;

using quorvane::testing::editLine;

// The first `count` lines of `text`.
std::string firstLines(const std::string& text, std::size_t count) {
  // `end` is the offset just past the newline of the last line counted. For "a\nb\nc" and a count
  // of 2 it goes 0, 2, 4, and the result is "a\nb\n".
  std::size_t end = 0;
  for (std::size_t n = 0; n < count && end != std::string::npos; ++n) {
    end = text.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  // Running out of newlines leaves npos, which means the text has no more lines than asked for,
  // and it is returned whole.
  return end == std::string::npos ? text : text.substr(0, end);
}

// One tree read from `text` at line index `at`, as the model's only member.
struct Read {
  // Owns the tree: the node references that leafFor hands out point into this model, so a Read has
  // to outlive them. The tests therefore keep it in a named variable.
  Model model;
  std::size_t end = 0;  // where the reader stopped
  std::size_t lineCount = 0;
  // Needs the member that readAt pushes; on a Read that has not been filled, front() would have
  // nothing to refer to.
  const Tree& tree() const { return model.members.front(); }
};

// Does a whole read in one call. An InputError is not caught here, so a sample that ought to read
// well fails its test by the exception.
Read readAt(const Reader& reader, const std::string& text, std::size_t at, ReadOptions options = {},
            const std::vector<std::string>& knownClasses = {}) {
  Read read;
  ModelBuilder builder(read.model);
  // Entered before the tree is read, so that these names take the first class codes in the order
  // given: {"yes", "no"} become 1 and 2, even if the tree prints only one of them.
  for (const std::string& name : knownClasses) builder.classCode(name, 1, 1);
  const Lines lines(text);
  read.lineCount = lines.size();
  read.end = at;
  read.model.members.push_back(reader(lines, read.end, options, builder));
  return read;
}

// The error `reader` stops at, or a diagnostic of line 0 when it reads all.
Diagnostic errorAt(const Reader& reader, const std::string& text, std::size_t at, ReadOptions options = {}) {
  // The model is thrown away, as only the diagnostic matters here. `at` is this function's own
  // copy, so the reader may move it without the caller seeing it.
  Model model;
  ModelBuilder builder(model);
  const Lines lines(text);
  try {
    reader(lines, at, options, builder);
  } catch (const InputError& error) {
    return error.diagnostic();
  }
  return {0, 0, "read without an error"};
}

// A row by attribute name: a number or a value as printed; absent is missing.
using Row = std::map<std::string, std::string>;

// A linear search by the printed name. ADD_FAILURE marks the test as failed without leaving the
// function, which has to return some index; ASSERT macros cannot be used in a function that
// returns a value.
std::size_t attributeIndex(const Model& model, const std::string& name) {
  for (std::size_t a = 0; a < model.attributes.size(); ++a) {
    if (model.attributes[a].name == name) return a;
  }
  ADD_FAILURE() << "no attribute " << name;
  return 0;
}

std::size_t classCode(const Model& model, const std::string& name) {
  for (std::size_t c = 0; c < model.classes.size(); ++c) {
    // Codes count from 1, so classes[0] has code 1. Code 0 is left for a leaf without a class,
    // such as a `null` leaf, and whoever indexes a distribution by code has to subtract 1.
    if (model.classes[c] == name) return c + 1;
  }
  ADD_FAILURE() << "no class " << name;
  return 0;
}

// Whether `node`'s test holds for the row's known value (model.h's meaning
// of each test); a value the attribute never names gets the code after its
// values.
bool holds(const Model& model, const Node& node, const std::string& value) {
  // The test belongs to the branch node, not to its parent: each child carries the attribute and
  // the condition under which a row enters it.
  const Attribute& attribute = model.attributes[node.attribute];
  if (attribute.numeric) {
    // std::stod throws on text that is no number, so a row must give numeric attributes as
    // numbers. "2.45" becomes the same double as a split point printed 2.45, which lets the tests
    // probe the exact boundary.
    const double x = std::stod(value);
    switch (node.test) {
      case Test::LessEqual: return x <= node.number;
      case Test::Greater: return x > node.number;
      case Test::Less: return x < node.number;
      case Test::GreaterEqual: return x >= node.number;
      default: ADD_FAILURE() << "a nominal test on " << attribute.name; return false;
    }
  }
  // Value codes count from 1 too. With three known values an unknown one keeps code 4, which no
  // node's list should hold, so `In` fails for it and `NotIn` holds.
  std::size_t code = attribute.values.size() + 1;
  for (std::size_t v = 0; v < attribute.values.size(); ++v) {
    if (attribute.values[v] == value) code = v + 1;
  }
  if (code > attribute.values.size()) {
    // An unknown value is acceptable only where the attribute is marked as having values beyond
    // the printed ones. Otherwise the row in the test is misspelt or the reader lost a value, and
    // the test fails here.
    EXPECT_TRUE(attribute.otherValues) << value << " is no value of " << attribute.name;
  }
  bool listed = false;
  for (const std::size_t c : node.values) listed = listed || c == code;
  if (node.test == Test::In) return listed;
  if (node.test == Test::NotIn) return !listed;
  // Any other kind of test on a nominal attribute holds for no value; reach then finds no branch
  // to take and reports the line.
  return false;
}

// The leaves a row reaches from `node`, with its share of each.
void reach(const Model& model, const Tree& tree, std::size_t node, const Row& row, double share,
           std::vector<std::pair<std::size_t, double>>& out) {
  // The tree is an array in printed order, a node followed by all that lies below it. The function
  // recurses down this array and appends to `out`, so one row can end in several leaves.
  const Node& n = tree.nodes[node];
  if (n.leaf) {
    out.emplace_back(node, share);
    return;
  }
  std::vector<std::size_t> children;
  // The first child stands right after its parent, and a node's `end` is the index just past its
  // subtree, which is where its next sibling starts. In a tree of three nodes the root ends at 3
  // and its children are 1 and 2, since node 1 ends at 2.
  for (std::size_t c = node + 1; c < n.end; c = tree.nodes[c].end) children.push_back(c);
  // The first child's attribute speaks for all its siblings, which relies on the branches of one
  // split testing the same attribute.
  const auto value = row.find(model.attributes[tree.nodes[children.front()].attribute].name);
  if (value == row.end()) {
    for (const std::size_t c : children) {
      // A branch printed for missing values takes the whole share, before any spreading is
      // considered. This is how an empty row ends in the third branch of a stump.
      if (tree.nodes[c].test == Test::Missing) return reach(model, tree, c, row, share, out);
    }
    // A tree that does not spread gives the row no leaf at all, so `out` stays empty for it; the
    // test of ID3-style trees counts on that.
    if (tree.missing != MissingValues::Spread) return;
    double total = 0;
    // The shares are in proportion to the weights below: children of 54 and 46 take .54 and .46 of
    // what arrived.
    for (const std::size_t c : children) total += tree.nodes[c].weight;
    for (const std::size_t c : children) {
      // A child without weight is skipped, so a `null` leaf never shows among the leaves of a row
      // with a missing value. It also keeps the division from being reached when the total is 0.
      if (tree.nodes[c].weight > 0) reach(model, tree, c, row, share * tree.nodes[c].weight / total, out);
    }
    return;
  }
  // All branches are tried instead of stopping at the first that holds, so that overlapping
  // branches (two hold) are caught as well as a gap (none holds).
  std::size_t holding = 0;
  std::size_t taken = 0;
  for (const std::size_t c : children) {
    // The missing-value branch is passed over before holds is called, because holds would report
    // it as a nominal test when the attribute is numeric.
    if (tree.nodes[c].test != Test::Missing && holds(model, tree.nodes[c], value->second)) ++holding, taken = c;
  }
  // ASSERT_EQ returns from this function on failure, which is allowed only because it returns
  // void; that is why the leaves come back through `out`. After a failure the row simply lacks
  // this leaf.
  ASSERT_EQ(holding, 1u) << "branches that hold under line " << n.line << " for " << value->second;
  reach(model, tree, taken, row, share, out);
}

std::vector<std::pair<std::size_t, double>> leavesFor(const Read& read, const Row& row) {
  // Starts at the root with the whole row, a share of 1.0. Where missing values are spread, the
  // shares of the leaves reached add up to 1; where the row is refused, the list is empty.
  std::vector<std::pair<std::size_t, double>> out;
  reach(read.model, read.tree(), 0, row, 1.0, out);
  return out;
}

// The one leaf a row of known values reaches.
const Node& leafFor(const Read& read, const Row& row) {
  const auto leaves = leavesFor(read, row);
  EXPECT_EQ(leaves.size(), 1u);
  // If no leaf was reached, the expectation above has already failed, and the root is returned so
  // that the caller still has a valid node to look at.
  return read.tree().nodes[leaves.empty() ? 0 : leaves.front().first];
}

std::vector<double> distributionFor(const Read& read, const Row& row) {
  // One slot per class of the model, in code order. A row that reaches no leaf gives all zeros.
  std::vector<double> sum(read.model.classes.size(), 0.0);
  for (const auto& [leaf, share] : leavesFor(read, row)) {
    const std::vector<double>& d = read.tree().nodes[leaf].distribution;
    EXPECT_EQ(d.size(), sum.size());
    // Each leaf's probabilities count by the row's share of that leaf. The double bound keeps the
    // loop inside both vectors after a size mismatch, since the expectation above does not stop
    // it.
    for (std::size_t c = 0; c < d.size() && c < sum.size(); ++c) sum[c] += share * d[c];
  }
  return sum;
}

void expectNear(const std::vector<double>& actual, const std::vector<double>& expected) {
  // Has to stop on a difference in size, as the loop below indexes `actual` by the length of
  // `expected`. The tolerance there allows for fractions that were worked out in another order of
  // operations.
  ASSERT_EQ(actual.size(), expected.size());
  for (std::size_t c = 0; c < expected.size(); ++c) EXPECT_NEAR(actual[c], expected[c], 1e-12) << "class " << c + 1;
}

struct DamagedCase {
  const char* what;
  std::string text;
  std::size_t at;  // where the reader starts
  std::size_t line;
  std::size_t column;  // 0: any
};

void expectRefusals(const Reader& reader, const std::vector<DamagedCase>& cases) {
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.line, 0u);
    const Diagnostic d = errorAt(reader, c.text, c.at);
    EXPECT_EQ(d.line, c.line) << d.message;
    if (c.column != 0) {
      EXPECT_EQ(d.column, c.column) << d.message;
    }
    EXPECT_FALSE(d.message.empty());
  }
}

// ---------------------------------------------------------------------------
// CART-style and best-first trees

const Reader cart = readCartTree;

TEST(CartTreeReader, IrisSampleStrictSplitsAndMixedCounts) {
  const Read read = readAt(cart, sample("single/iris.cart.txt"), 1);
  // Title on line 2, tree on lines 4-11, totals on lines 13 and 15.
  EXPECT_EQ(read.end, 15u);
  // One node for each of the eight printed lines of the tree, and the root, which has no line of
  // its own.
  ASSERT_EQ(read.tree().nodes.size(), 9u);
  EXPECT_EQ(read.tree().tieMargin, 0);
  EXPECT_EQ(read.tree().missing, MissingValues::Spread);
  EXPECT_EQ(read.model.classes, (std::vector<std::string>{"Iris-setosa", "Iris-versicolor", "Iris-virginica"}));
  // The root's weight is every row: 50 + 48 + 3 + 3 + 46.
  EXPECT_DOUBLE_EQ(read.tree().nodes[0].weight, 150);

  // `<` is strict: 2.45 itself goes to `>= 2.45`.
  EXPECT_EQ(leafFor(read, {{"petallength", "2.44"}}).classCode, classCode(read.model, "Iris-setosa"));
  // A row needs only the attributes on its path. 2.45 goes to the right of the root, and 1.8 lies
  // above the split at 1.75, where the leaf stands directly.
  const Node& split = leafFor(read, {{"petallength", "2.45"}, {"petalwidth", "1.8"}});
  EXPECT_EQ(split.classCode, classCode(read.model, "Iris-virginica"));
  // (45.0/1.0): 45/46 to virginica, the other 1/46 parted between the two others.
  expectNear(split.distribution, {1.0 / 92, 1.0 / 92, 45.0 / 46});
  // (2.0/1.0) at petallength >= 4.95, petalwidth in [1.55, 1.75).
  const Node& deep = leafFor(read, {{"petallength", "5"}, {"petalwidth", "1.6"}});
  EXPECT_EQ(deep.line, 10u);
  EXPECT_EQ(deep.classCode, classCode(read.model, "Iris-versicolor"));
  // Of three rows two are versicolor, 2/3; the remaining third is halved between setosa and
  // virginica, 1/6 each.
  expectNear(deep.distribution, {1.0 / 6, 2.0 / 3, 1.0 / 6});
}

TEST(CartTreeReader, MissingValueSharesByTheWeightBelow) {
  // In the first row only petalwidth is missing, so the deeper tests of petallength still send
  // each part to one leaf. In the second row every test spreads, and the products of the shares
  // come down to each leaf's weight over 150.
  const Read read = readAt(cart, sample("single/iris.cart.txt"), 1);
  // petalwidth missing under petallength >= 2.45: the `< 1.75` side weighs
  // 48 + 3 + 3 = 54, the `>= 1.75` side 46. petallength 3 reaches
  // versicolor(47.0/1.0) on the first, virginica(45.0/1.0) on the second:
  //   setosa     .54 * 1/96  + .46 * 1/92  = .010625
  //   versicolor .54 * 47/48 + .46 * 1/92  = .53375
  //   virginica  .54 * 1/96  + .46 * 45/46 = .455625
  expectNear(distributionFor(read, {{"petallength", "3"}}), {0.010625, 0.53375, 0.455625});
  // Missing at the root: 50 rows to setosa's leaf of 150.
  // Missing everywhere: setosa gets its leaf's 50 of 150, and from
  // versicolor(47.0/1.0), versicolor(2.0/1.0) and virginica(45.0/1.0) the
  // parts 48 * 1/96, 3 * 1/6 and 46 * 1/92 of their weight.
  EXPECT_NEAR(distributionFor(read, {})[0], (50 + 0.5 + 0.5 + 0.5) / 150, 1e-12);
}

TEST(CartTreeReader, CutOutTreeWithAndWithoutTitleReadsAsTheWhole) {
  const Read whole = readAt(cart, sample("single/iris.cart.txt"), 1);
  for (const char* name : {"single/iris.cart.cut.txt", "single/iris.cart.cuttitle.txt"}) {
    SCOPED_TRACE(name);
    const Read cut = readAt(cart, sample(name), 0);
    // Nothing follows the tree in these copies, so the reader has to accept the end of the text in
    // place of the totals and consume every line.
    EXPECT_EQ(cut.end, cut.lineCount);
    ASSERT_EQ(cut.tree().nodes.size(), whole.tree().nodes.size());
    for (std::size_t i = 0; i < cut.tree().nodes.size(); ++i) {
      const Node& a = cut.tree().nodes[i];
      const Node& b = whole.tree().nodes[i];
      EXPECT_EQ(a.printed, b.printed);
      EXPECT_EQ(a.test, b.test);
      // Compared exactly: the same printed digits must give the same doubles. The nodes' line
      // numbers are left out, as the tree stands on other lines in the copies.
      EXPECT_EQ(a.number, b.number);
      EXPECT_EQ(a.end, b.end);
      EXPECT_EQ(a.weight, b.weight);
      EXPECT_EQ(a.distribution, b.distribution);
    }
  }
}

TEST(CartTreeReader, WrappedPrintoutReadsToItsTotals) {
  const std::string text = sample("single/labor.cart.explorer.txt");
  const Lines lines(text);
  std::size_t title = 0;
  while (title < lines.size() && lines[title] != "=== Classifier model (full training set) ===") ++title;
  const Read wrapped = readAt(cart, text, title + 2);
  const Read plain = readAt(cart, sample("single/labor.cart.txt"), 1);
  // The totals end 8 lines below the title; `Time taken` follows unread.
  EXPECT_EQ(wrapped.end, title + 10);
  ASSERT_EQ(wrapped.tree().nodes.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(wrapped.tree().nodes[i].printed, plain.tree().nodes[i].printed);
    EXPECT_EQ(wrapped.tree().nodes[i].distribution, plain.tree().nodes[i].distribution);
  }
  // bad(13.0/2.26) and good(34.73/7.0): two classes, so R is the other's.
  expectNear(plain.tree().nodes[1].distribution, {13.0 / 15.26, 2.26 / 15.26});
  // Slots follow the class codes, and bad is printed first, so it has the first slot. The leaf of
  // good therefore lists its 7.0 other rows before its own 34.73.
  expectNear(plain.tree().nodes[2].distribution, {7.0 / 41.73, 34.73 / 41.73});
  EXPECT_DOUBLE_EQ(plain.tree().nodes[0].weight, 15.26 + 41.73);
}

TEST(CartTreeReader, BestFirstValueSetsTakeUnprintedValuesOnTheNotInSide) {
  const Read read = readAt(cart, sample("single/labor.bf.txt"), 1);
  // The totals come size first here: `Size of the Tree: 13` on line 17,
  // `Number of Leaf Nodes: 7` on line 19.
  EXPECT_EQ(read.end, 19u);
  // The root and twelve branches, which agrees with the printed size; seven of the nodes are
  // leaves and six are splits.
  EXPECT_EQ(read.tree().nodes.size(), 13u);
  const Attribute& vacation = read.model.attributes[attributeIndex(read.model, "vacation")];
  EXPECT_FALSE(vacation.numeric);
  // `generous` is the only value the printout names, and the `!=` side stands for whatever else
  // there is. Without this mark, holds would fail the test for `below_average`.
  EXPECT_TRUE(vacation.otherValues);
  EXPECT_EQ(vacation.values, std::vector<std::string>{"generous"});

  const Row known = {{"wage-increase-first-year", "3"}, {"statutory-holidays", "10"}};
  Row generous = known;
  generous["vacation"] = "generous";
  EXPECT_EQ(leafFor(read, generous).line, 9u);
  // `below_average` is printed nowhere: it takes `vacation!=(generous)`,
  // then `cost-of-living-adjustment=(tcf)`: good(1.36/0.21).
  Row other = known;
  other["vacation"] = "below_average";
  other["cost-of-living-adjustment"] = "tcf";
  const Node& leaf = leafFor(read, other);
  EXPECT_EQ(leaf.line, 11u);
  std::vector<double> expected(2);
  // The slots are found by class name, so that the expectation does not depend on which of the two
  // classes got code 1.
  expected[classCode(read.model, "good") - 1] = 1.36 / 1.57;
  expected[classCode(read.model, "bad") - 1] = 0.21 / 1.57;
  expectNear(leaf.distribution, expected);
  // Missing education-allowance under both `!=` sides: (0.18/0.04) against
  // (5.76/0.0), by their weights 0.22 and 5.76.
  other["cost-of-living-adjustment"] = "none";
  // The product for good is 0.18/5.98, about 0.030, and bad gets the other 5.80/5.98, about 0.970:
  // 0.04 from the first leaf and all 5.76 of the second.
  const std::vector<double> mixed = distributionFor(read, other);
  EXPECT_NEAR(mixed[classCode(read.model, "good") - 1], (0.22 / 5.98) * (0.18 / 0.22), 1e-12);
  EXPECT_NEAR(mixed[classCode(read.model, "bad") - 1], (0.22 / 5.98) * (0.04 / 0.22) + 5.76 / 5.98, 1e-12);
}

TEST(CartTreeReader, ValueSetsWithParenthesesBarsAndSpaces) {
  const std::string text =
      "CART Decision Tree\n\n"
      "colour tone=(dark (blue))|(a|b)|(c d): x(2.0/1.0)\n"
      "colour tone!=(dark (blue))|(a|b)|(c d)\n"
      "|  size < 1.0E-4: y(3.0/0.0)\n"
      "|  size >= 1.0E-4: null\n\n"
      "Number of Leaf Nodes: 3\n\nSize of the Tree: 5\n";
  const Read read = readAt(cart, text, 0);
  const Attribute& colour = read.model.attributes[attributeIndex(read.model, "colour tone")];
  // Values are separated by `)|(`, not by a bar or a parenthesis alone. A split at each bar would
  // cut `a|b` in two, and stopping at the first `)` would shorten `dark (blue)`.
  EXPECT_EQ(colour.values, (std::vector<std::string>{"dark (blue)", "a|b", "c d"}));
  EXPECT_EQ(read.tree().nodes[1].test, TestKind::In);
  // Both sides of the split list the same three codes and differ only in the kind of test, so the
  // set is stored as printed and not turned into its complement.
  EXPECT_EQ(read.tree().nodes[1].values, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(read.tree().nodes[2].test, TestKind::NotIn);
  EXPECT_EQ(read.tree().nodes[2].values, (std::vector<std::size_t>{1, 2, 3}));
  EXPECT_EQ(read.tree().nodes[3].number, 1.0E-4);
  EXPECT_EQ(leafFor(read, {{"colour tone", "a|b"}}).classCode, classCode(read.model, "x"));
  // `null`: no class, nothing given, no weight in a missing value's shares.
  const Node& null = leafFor(read, {{"colour tone", "a"}, {"size", "1"}});
  // `a` is only a part of the value `a|b`, not a value itself, so it gets code 4 and takes the
  // `!=` side; size 1 then leads to the `null` line.
  EXPECT_EQ(null.classCode, 0u);
  EXPECT_EQ(null.distribution, (std::vector<double>{0, 0}));
  EXPECT_EQ(null.weight, 0);
  // Missing size: all of the `!=` side goes to y(3.0/0.0).
  expectNear(distributionFor(read, {{"colour tone", "blue"}}), {0, 1});
}

TEST(CartTreeReader, OneLeafAfterTheTitleAndPrintedTies) {
  // `: yes(9.0/5.0)`: 9/14 yes, 5/14 the other class (known to the builder
  // from the declared classes).
  const std::string oneLeaf = "CART Decision Tree\n: yes(9.0/5.0)\n\nNumber of Leaf Nodes: 1\n\nSize of the Tree: 1\n";
  // The class `no` is printed nowhere in this tree. Declaring it beforehand gives the 5.0 other
  // rows a slot to go to.
  const Read read = readAt(cart, oneLeaf, 0, {}, {"yes", "no"});
  ASSERT_EQ(read.tree().nodes.size(), 1u);
  EXPECT_TRUE(read.tree().nodes[0].leaf);
  // The root itself is the leaf here, so it carries the line of the printout, directly below the
  // title.
  EXPECT_EQ(read.tree().nodes[0].line, 2u);
  EXPECT_EQ(read.tree().nodes[0].classCode, 1u);
  expectNear(read.tree().nodes[0].distribution, {9.0 / 14, 5.0 / 14});
  EXPECT_EQ(read.end, 6u);

  // (1.01/1.01) prints b, which stays the leaf's class against a's equal half.
  const Read tie = readAt(cart, "t < 1: a(3.0/1.0)\nt >= 1: b(1.01/1.01)\n", 0);
  const Node& leaf = leafFor(tie, {{"t", "2"}});
  // Both classes have 1.01 of 2.02. Taking the first of the largest probabilities would give a,
  // whose code is lower, so the class has to come from the printed name.
  EXPECT_EQ(leaf.classCode, classCode(tie.model, "b"));
  expectNear(leaf.distribution, {0.5, 0.5});
}

TEST(CartTreeReader, RefusesDamagedTreesAtTheirLine) {
  const std::string iris = sample("single/iris.cart.txt");
  const std::string labor = sample("single/labor.cart.txt");
  // Columns count from 1 and point at the offending item: `Number of Leaf Nodes: ` is 22
  // characters long, so a wrong count stands at column 23, and a level that jumps is reported at
  // 10, after three bars with their spaces.
  expectRefusals(cart, {
      // Cut short, the tree lacks the branch of line 6 where the printout ends.
      {"cut short after a test", firstLines(iris, 8), 1, 8, 26},
      {"cut short inside a leaf's counts", firstLines(iris, 6) + "|  |  petallength < 4.95: Iris-versicolor(47.0/1", 1, 7, 0},
      {"a leaf's counts unclosed", editLine(iris, 7, "|  |  petallength < 4.95: Iris-versicolor(47.0/1"), 1, 7, 0},
      {"a test without its second branch", editLine(iris, 11, std::nullopt), 1, 11, 1},
      {"a second branch missing before a shallower line", editLine(iris, 10, std::nullopt), 1, 10, 1},
      {"split points of a pair differ", editLine(labor, 5, "wage-increase-first-year >= 2.6: good(34.73/7.0)"), 1, 5, 29},
      {"attributes of a pair differ", editLine(labor, 5, "wage-increase-second-year >= 2.65: good(34.73/7.0)"), 1, 5, 0},
      {"a level that jumps", editLine(iris, 6, "|  |  |  petalwidth < 1.75"), 1, 6, 10},
      {"a branch below a leaf", editLine(iris, 5, "petallength >= 2.45: Iris-virginica(1.0/0.0)"), 1, 5, 0},
      {"a third branch", editLine(labor, 6, "wage-increase-first-year < 9: bad(1.0/0.0)"), 1, 6, 0},
      {"counts that are no numbers", editLine(labor, 4, "wage-increase-first-year < 2.65: bad(13.0/x)"), 1, 4, 0},
      {"a leaf without counts", editLine(labor, 4, "wage-increase-first-year < 2.65: bad"), 1, 4, 0},
      {"value sets that differ", "v=(p): x(1.0/0.0)\nv!=(q): y(1.0/0.0)\n", 0, 2, 0},
      {"a value twice in a set", "v=(p)|(p): x(1.0/0.0)\nv!=(p)|(p): y(1.0/0.0)\n", 0, 1, 0},
      {"leaf count that disagrees", editLine(labor, 7, "Number of Leaf Nodes: 3"), 1, 7, 23},
      {"size that disagrees", editLine(labor, 9, "Size of the Tree: 2"), 1, 9, 19},
      {"the second total missing", firstLines(labor, 8), 1, 8, 1},
      {"totals without a blank between", editLine(labor, 8, std::nullopt), 1, 8, 0},
      {"something else where the totals go", editLine(labor, 7, "wage-increase-first-year < 3: bad(1.0/0.0)"), 1, 7, 1},
      // The tree ends at the blank line, where line 6 lacks its other branch.
      {"a blank line inside the tree", editLine(iris, 7, "\n|  |  petallength < 4.95: Iris-versicolor(47.0/1.0)"), 1, 7, 1},
      {"a title and no tree", "CART Decision Tree\n\n", 0, 2, 0},
      {"a line after a tree of one leaf", "T\n: yes(9.0/5.0)\n: no(1.0/0.0)\n", 0, 3, 0},
  });
}

// ---------------------------------------------------------------------------
// ID3-style trees

const Reader id3 = readId3Tree;

TEST(Id3TreeReader, ContactLensesSampleNominalTestsAndPlainLeaves) {
  const Read read = readAt(id3, sample("single/contact-lenses.id3.txt"), 1);
  // Title on line 2, two blank lines, the tree on lines 5-18, its blank line 19.
  EXPECT_EQ(read.end, 19u);
  EXPECT_EQ(read.tree().nodes.size(), 15u);
  EXPECT_EQ(read.tree().missing, MissingValues::RowRefused);
  const Attribute& age = read.model.attributes[attributeIndex(read.model, "age")];
  EXPECT_EQ(age.values, (std::vector<std::string>{"young", "pre-presbyopic", "presbyopic"}));
  // Each branch names one value with `=`, and there is no `!=` side, so a value that is not
  // printed has no branch to take.
  EXPECT_FALSE(age.otherValues);

  EXPECT_EQ(leafFor(read, {{"tear-prod-rate", "reduced"}}).classCode, classCode(read.model, "none"));
  const Row hard = {{"tear-prod-rate", "normal"}, {"astigmatism", "yes"}, {"spectacle-prescrip", "hypermetrope"},
                    {"age", "young"}};
  const Node& leaf = leafFor(read, hard);
  EXPECT_EQ(leaf.line, 16u);
  std::vector<double> expected(3);
  // These leaves print a class without counts, so that class gets the whole probability and the
  // others keep the 0 they were created with.
  expected[classCode(read.model, "hard") - 1] = 1;
  EXPECT_EQ(leaf.distribution, expected);
  // A missing value gets no answer.
  EXPECT_TRUE(leavesFor(read, {{"tear-prod-rate", "normal"}}).empty());
}

TEST(Id3TreeReader, NullLeavesAndQuotedValuesAsPrinted) {
  const Read read = readAt(id3, sample("single/iris.disc.id3.txt"), 1);
  const Attribute& width = read.model.attributes[attributeIndex(read.model, "petalwidth")];
  // The quotes belong to the value as printed, and rows have to be written with them: without them
  // the text would match no value.
  EXPECT_EQ(width.values, (std::vector<std::string>{"'(-inf-0.8]'", "'(0.8-1.75]'", "'(1.75-inf)'"}));
  const Node& null = leafFor(read, {{"petalwidth", "'(0.8-1.75]'"}, {"petallength", "'(-inf-2.45]'"}});
  EXPECT_EQ(null.line, 7u);
  EXPECT_EQ(null.classCode, 0u);
  // A `null` leaf still has one slot for each class of the whole model, so distributionFor can add
  // it up like any other.
  EXPECT_EQ(null.distribution, (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(leafFor(read, {{"petalwidth", "'(1.75-inf)'"}, {"sepallength", "'(6.15-inf)'"}}).classCode,
            classCode(read.model, "Iris-virginica"));
}

TEST(Id3TreeReader, OneLeafTreeAndCutOutTree) {
  // One blank line stands between the title and the single leaf, where the sample's branching tree
  // has two. The blank line after the leaf is read as well, so the end is the index of `Time
  // taken`, 5.
  const Read leaf = readAt(id3, "\nId3\n\n: none\n\nTime taken\n", 1);
  ASSERT_EQ(leaf.tree().nodes.size(), 1u);
  EXPECT_EQ(leaf.tree().nodes[0].classCode, 1u);
  EXPECT_EQ(leaf.end, 5u);
  const Read cut = readAt(id3, "a = x: p\na = y\n|  b = u: null\n|  b = v: q\n", 0);
  // Without a title and with nothing after the last branch, the end of the text closes the tree,
  // and no blank line is required.
  EXPECT_EQ(cut.end, 4u);
  EXPECT_EQ(cut.tree().nodes.size(), 5u);
  EXPECT_EQ(leafFor(cut, {{"a", "y"}, {"b", "v"}}).classCode, classCode(cut.model, "q"));
}

TEST(Id3TreeReader, RefusesDamagedTreesAtTheirLine) {
  const std::string lenses = sample("single/contact-lenses.id3.txt");
  expectRefusals(id3, {
      {"cut short after a test", firstLines(lenses, 15), 1, 15, 0},
      {"cut short inside a test's values", firstLines(lenses, 17), 1, 17, 0},
      {"a level that jumps", editLine(lenses, 7, "|  |  astigmatism = no"), 1, 7, 7},
      {"siblings of two attributes", editLine(lenses, 6, "tear-rate = normal"), 1, 6, 1},
      {"another attribute among siblings", editLine(lenses, 13, "|  astigmatic = yes"), 1, 13, 4},
      {"a value tested twice", editLine(lenses, 9, "|  |  age = young: soft"), 1, 9, 13},
      {"values in another order than before",
       editLine(editLine(lenses, 14, "|  |  spectacle-prescrip = hypermetrope: hard"), 15, "|  |  spectacle-prescrip = myope"),
       1, 14, 0},
      // Left out of the first test of age, the value shows at the next one.
      {"a value left out", editLine(lenses, 8, std::nullopt), 1, 15, 0},
      {"a second blank line missing", editLine(lenses, 4, std::nullopt), 1, 4, 1},
      {"a leaf without a class", editLine(lenses, 5, "tear-prod-rate = reduced: "), 1, 5, 0},
      {"a leaf with branches below it", editLine(lenses, 7, "|  astigmatism = no: soft"), 1, 7, 20},
      {"no test on a line", "a = x: p\nb: q\n", 0, 2, 0},
  });
}

// ---------------------------------------------------------------------------
// Decision stumps

const Reader stump = readStump;

TEST(StumpReader, IrisSampleDistributionsExactToThePrintedDoubles) {
  // Run with default options: the reader has to find out from the printout whether the stump
  // predicts classes or a number.
  const Read read = readAt(stump, sample("single/iris.stump.txt"), 1);
  // The stump's last block ends on line 20; its blank line 21 is read.
  EXPECT_EQ(read.end, 21u);
  EXPECT_FALSE(read.model.predictsNumber);
  EXPECT_EQ(read.model.classes, (std::vector<std::string>{"Iris-setosa", "Iris-versicolor", "Iris-virginica"}));
  const std::vector<Node>& nodes = read.tree().nodes;
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[1].test, TestKind::LessEqual);
  EXPECT_EQ(nodes[2].test, TestKind::Greater);
  EXPECT_EQ(nodes[3].test, TestKind::Missing);
  EXPECT_EQ(nodes[1].number, 2.45);
  // The node keeps the line of its branch under `Classifications`, not that of its block of
  // probabilities further down.
  EXPECT_EQ(nodes[3].line, 8u);

  // The split point itself goes to the low side here, since the test is `<=`; in the CART-style
  // sample the same 2.45 goes to the upper side.
  const Node& low = leafFor(read, {{"petallength", "2.45"}});
  EXPECT_EQ(low.distribution, (std::vector<double>{1.0, 0.0, 0.0}));
  // 0.5/0.5 prints Iris-versicolor, the first of the largest.
  const Node& high = leafFor(read, {{"petallength", "2.46"}});
  EXPECT_EQ(high.classCode, 2u);
  EXPECT_EQ(high.distribution, (std::vector<double>{0.0, 0.5, 0.5}));
  // An empty row goes whole to the `is missing` branch instead of being spread, so exactly one
  // leaf is reached. All three probabilities are equal, and the first class wins.
  const Node& missing = leafFor(read, {});
  EXPECT_EQ(missing.classCode, 1u);
  EXPECT_EQ(missing.distribution, std::vector<double>(3, 0.3333333333333333));
}

TEST(StumpReader, NominalNotEqualTakesValuesNeverPrinted) {
  const Read read = readAt(stump, sample("single/labor.stump.txt"), 1);
  const Attribute& pension = read.model.attributes[attributeIndex(read.model, "pension")];
  EXPECT_FALSE(pension.numeric);
  // The `!=` branch accepts anything but `none`, so the attribute must be marked as open even
  // though one value only is known.
  EXPECT_TRUE(pension.otherValues);
  EXPECT_EQ(pension.values, std::vector<std::string>{"none"});
  EXPECT_EQ(leafFor(read, {{"pension", "none"}}).distribution, (std::vector<double>{1.0, 0.0}));
  // `empl_contr` is printed nowhere: `pension != none`.
  const Node& other = leafFor(read, {{"pension", "empl_contr"}});
  EXPECT_EQ(other.classCode, classCode(read.model, "good"));
  EXPECT_EQ(other.distribution, (std::vector<double>{0.4375, 0.5625}));
  EXPECT_EQ(leafFor(read, {}).distribution, (std::vector<double>{0.06666666666666667, 0.9333333333333333}));
}

TEST(StumpReader, ClassesTakeTheBlocksOrderAndTrickyNames) {
  // The lines name `b` first; the blocks declare a then b. The attribute's
  // name holds ` <= ` and the value ` : `.
  const std::string text =
      "S\n\nClassifications\n\n"
      "x <= y = p : q : b\nx <= y != p : q : a\nx <= y is missing : b\n\n"
      "Class distributions\n\n"
      "x <= y = p : q\na\tb\t\n0.25\t0.75\t\n"
      "x <= y != p : q\na\tb\t\n0.5\t0.5\t\n"
      "x <= y is missing\na\tb\t\n4.0E-1\t6.0E-1\t\n";
  const Read read = readAt(stump, text, 0);
  // 4 lines up to the blank below `Classifications`, 4 for the branches and their blank, 2 for the
  // second heading and 9 for the blocks make 19. No blank line follows the last block, and the end
  // of the text does in its place.
  EXPECT_EQ(read.end, 19u);  // the printout's end
  // The slots of a distribution follow the columns of the blocks, so the codes must as well.
  // Numbering classes as the branch lines name them would make b the first and swap every pair of
  // probabilities.
  EXPECT_EQ(read.model.classes, (std::vector<std::string>{"a", "b"}));
  const Attribute& x = read.model.attributes[attributeIndex(read.model, "x <= y")];
  EXPECT_EQ(x.values, std::vector<std::string>{"p : q"});
  EXPECT_EQ(leafFor(read, {{"x <= y", "p : q"}}).classCode, 2u);
  EXPECT_EQ(leafFor(read, {}).distribution, (std::vector<double>{0.4, 0.6}));
}

TEST(StumpReader, EnsembleMembersOneAfterAnotherShareTheClasses) {
  for (const auto& [name, members] : {std::pair<const char*, std::size_t>{"ensemble/iris.bag-stump-3.txt", 3},
                                      {"ensemble/labor.ada-stump-10.txt", 10}}) {
    SCOPED_TRACE(name);
    const std::string text = sample(name);
    const Lines lines(text);
    Model model;
    ModelBuilder builder(model);
    for (std::size_t i = 2; i < lines.size(); ++i) {
      // The heading marks a member two lines below its title. Starting the loop at 2 keeps `i - 2`
      // from wrapping below zero.
      if (lines[i] != "Classifications") continue;
      // Title, blank, `Classifications`, blank, 3 branches, blank,
      // `Class distributions`, blank, 3 blocks of 3 lines, blank: the member
      // ends 18 lines after `Classifications`.
      std::size_t at = i - 2;
      // The same builder serves all members, so a class has one code throughout the ensemble. `at`
      // is moved by the reader, and the next member is found by the scan, not from `at`.
      model.members.push_back(readStump(lines, at, {}, builder));
      EXPECT_EQ(at, i + 18);
    }
    EXPECT_EQ(model.members.size(), members);
    // Every block names every class, so every leaf has one probability a class.
    EXPECT_EQ(model.classes.size(), members == 3 ? 3u : 2u);
    for (const Tree& member : model.members) {
      // Node 0 is the root, which is no leaf; nodes 1 to 3 are the three branches.
      for (std::size_t leaf = 1; leaf < 4; ++leaf) {
        EXPECT_EQ(member.nodes[leaf].distribution.size(), model.classes.size());
      }
    }
  }
  // The second bagged stump's `> 2.35` branch: 0.0, 0.45054945054945056,
  // 0.5494505494505495 as printed.
  const std::string bagged = sample("ensemble/iris.bag-stump-3.txt");
  const Read second = readAt(stump, bagged, 26);
  EXPECT_EQ(second.tree().nodes[2].distribution, (std::vector<double>{0.0, 0.45054945054945056, 0.5494505494505495}));
  EXPECT_EQ(second.tree().nodes[2].classCode, 3u);
}

// Probabilities a few units in the last place outside [0, 1], as sums of
// weights print them, are that bound; anything further is refused.
TEST(StumpReader, PrintedNoiseAtTheBoundsIsClampedAndNonsenseRefused) {
  const std::string iris = sample("single/iris.stump.txt");
  const Read read = readAt(stump, editLine(iris, 14, "1.0000000000000002\t-1.2574765214077044E-17\t0.0\t"), 1);
  EXPECT_EQ(read.tree().nodes[1].distribution, (std::vector<double>{1.0, 0.0, 0.0}));
  expectRefusals(stump, {
      {"a probability below 0", editLine(iris, 14, "1.001\t-0.001\t0.0\t"), 1, 14, 1},
      {"a probability above 1", editLine(iris, 14, "1.00001\t0.0\t0.0\t"), 1, 14, 1},
  });
}

TEST(StumpReader, StumpsOfANumber) {
  const Read read = readAt(stump, sample("number/labor.wage1.stump.txt"), 1);
  EXPECT_TRUE(read.model.predictsNumber);
  EXPECT_TRUE(read.model.classes.empty());
  EXPECT_EQ(read.end, 9u);
  EXPECT_EQ(leafFor(read, {{"wage-increase-second-year", "3.25"}}).value, 2.2857142857142856);
  EXPECT_EQ(leafFor(read, {{"wage-increase-second-year", "3.26"}}).value, 4.55);
  EXPECT_EQ(leafFor(read, {}).value, 3.54);

  // The members of an additive ensemble, one after another, each from its
  // title two lines above `Classifications`.
  const std::string additive = sample("number/cpu.addstump.txt");
  const Lines lines(additive);
  std::vector<double> missingValues;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    if (lines[i] != "Classifications") continue;
    // Here the reader is told beforehand that the leaves are numbers. Each member is read into a
    // model of its own, so nothing carries over from one to the next.
    const Read member = readAt(stump, additive, i - 2, {ReadOptions{false, 1, ReadOptions::Target::Number}});
    // From `Classifications` on there are six lines: the heading, a blank, three branches and a
    // blank.
    EXPECT_EQ(member.end, i + 6);
    missingValues.push_back(member.tree().nodes[3].value);
  }
  // Has to stop the test on a wrong count, because the lines below index the first and the tenth
  // value.
  ASSERT_EQ(missingValues.size(), 10u);
  // Even values this close to zero must come back as exactly the printed double, sign and exponent
  // included, so the comparison has no tolerance.
  EXPECT_EQ(missingValues[0], -3.046154503545693E-14);
  EXPECT_EQ(missingValues[9], 2.7197808067372255E-16);
}

TEST(StumpReader, RefusesDamagedStumpsAtTheirLine) {
  const std::string iris = sample("single/iris.stump.txt");
  const std::string labor = sample("single/labor.stump.txt");
  const std::string wage = sample("number/labor.wage1.stump.txt");
  expectRefusals(stump, {
      {"no blank after the title", editLine(iris, 3, std::nullopt), 1, 3, 1},
      {"no blank after Classifications", editLine(iris, 5, std::nullopt), 1, 5, 1},
      {"two branches only", editLine(iris, 8, std::nullopt), 1, 8, 1},
      {"no `is missing` branch", editLine(iris, 8, "petallength missing : Iris-setosa"), 1, 8, 0},
      {"another attribute on a branch", editLine(iris, 7, "petalwidth > 2.45 : Iris-versicolor"), 1, 7, 0},
      {"split points that differ", editLine(wage, 7, "wage-increase-second-year > 3.5 : 4.55"), 1, 7, 29},
      {"`<=` then `!=`", editLine(wage, 7, "wage-increase-second-year != 3.25 : 4.55"), 1, 7, 0},
      {"a block's line that is not its branch's", editLine(iris, 12, "petallength <= 2.4"), 1, 6, 1},
      {"a class the blocks do not name", editLine(labor, 7, "pension != none : fair"), 1, 7, 19},
      {"a class that is not the most probable", editLine(labor, 7, "pension != none : bad"), 1, 7, 19},
      {"classes that differ between blocks", editLine(iris, 16, "Iris-setosa\tIris-virginica\tIris-versicolor\t"), 1, 16, 1},
      {"a probability short", editLine(iris, 17, "0.0\t0.5\t"), 1, 17, 1},
      {"probabilities that do not sum to 1", editLine(iris, 17, "0.0\t0.5\t0.4\t"), 1, 17, 1},
      {"a probability that is no number", editLine(iris, 17, "0.0\t0.5\thalf\t"), 1, 17, 9},
      {"cut short inside the blocks", firstLines(iris, 18), 1, 18, 0},
      {"no blank after the blocks", editLine(iris, 21, "Time taken to build model: 0.01 seconds"), 1, 21, 1},
      {"a class stump without its distributions", firstLines(iris, 9), 1, 9, 0},
      {"a stump of a number with a word", editLine(wage, 8, "wage-increase-second-year is missing : many"), 1, 10, 1},
  });
  // Told that the model predicts a number, a word is refused on its line and
  // distributions at theirs.
  ReadOptions number;
  number.target = ReadOptions::Target::Number;
  EXPECT_EQ(errorAt(stump, editLine(wage, 8, "wage-increase-second-year is missing : many"), 1, number).line, 8u);
  EXPECT_EQ(errorAt(stump, iris, 1, number).line, 10u);
  ReadOptions classes;
  classes.target = ReadOptions::Target::Classes;
  EXPECT_EQ(errorAt(stump, wage, 1, classes).line, 10u);
}

}  // namespace
}  // namespace quorvane::printout
