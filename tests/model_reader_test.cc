// The whole-printout reader and the pruned-tree reader, on the sample
// printouts and on damaged copies of them. Expected weights and
// distributions are worked by hand from the printed counts; the comment
// beside each says how.

#include <gtest/gtest.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "printout/lines.h"
#include "printout/model.h"
#include "printout/model_builder.h"
#include "printout/model_reader.h"
#include "printout/readers.h"
#include "tests/samples.h"

namespace quorvane::printout {
namespace {

// Inside a test body `Test` is the test class's base.
using NodeTest = Test;

using quorvane::testing::sample;

// Lines [first, last] of `text` (from 1), each ended by a line feed.
std::string linesOf(const std::string& text, std::size_t first, std::size_t last) {
  std::istringstream in(text);
  std::string out;
  std::string line;
  for (std::size_t n = 1; std::getline(in, line) && n <= last; ++n) {
    if (n >= first) out += line + "\n";
  }
  return out;
}

std::size_t lineCount(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += c == '\n' ? 1 : 0;
  return count;
}

// `text` with `inserted` put in as line `number` (from 1).
std::string withLineAt(const std::string& text, std::size_t number, const std::string& inserted) {
  return linesOf(text, 1, number - 1) + inserted + "\n" + linesOf(text, number, lineCount(text));
}

// `text` with its line `number` replaced.
std::string withLine(const std::string& text, std::size_t number, const std::string& replacement) {
  return linesOf(text, 1, number - 1) + replacement + "\n" + linesOf(text, number + 1, lineCount(text));
}

// Reads `text` and expects it read.
Model readOk(const std::string& text) {
  ReadResult result = readModel(text);
  EXPECT_TRUE(result.errors.empty()) << (result.errors.empty() ? std::string()
                                                               : std::to_string(result.errors[0].line) + ":" +
                                                                     std::to_string(result.errors[0].column) + ": " +
                                                                     result.errors[0].message);
  return std::move(result.model);
}

// The node printed on `line` of the printout.
const Node& nodeOn(const Tree& tree, std::size_t line) {
  for (const Node& node : tree.nodes) {
    if (node.line == line) return node;
  }
  ADD_FAILURE() << "no node on line " << line;
  return tree.nodes.front();
}

std::size_t classCode(const Model& model, const std::string& name) {
  for (std::size_t k = 0; k < model.classes.size(); ++k) {
    if (model.classes[k] == name) return k + 1;
  }
  ADD_FAILURE() << "no class " << name;
  return 0;
}

void expectShares(const std::vector<double>& shares, const std::vector<double>& expected) {
  ASSERT_EQ(shares.size(), expected.size());
  for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(shares[k], expected[k], 1e-12) << "class " << k + 1;
}

// --- the pruned-tree layout, colon leaves ----------------------------------

TEST(PrunedTreeReader, BinarySplitsSampleWeightsDistributionsAndClasses) {
  const Model model = readOk(sample("single/labor.prunedb.txt"));
  ASSERT_EQ(model.members.size(), 1u);
  EXPECT_EQ(model.combination, Combination::Single);
  EXPECT_FALSE(model.predictsNumber);
  EXPECT_EQ(model.classes, (std::vector<std::string>{"bad", "good"}));  // the matrix's order
  const Tree& tree = model.members[0];
  EXPECT_EQ(tree.line, 4u);  // the title
  EXPECT_EQ(tree.nodes.size(), 13u);  // `Size of the tree : 13`
  EXPECT_EQ(tree.missing, MissingValues::Spread);
  EXPECT_DOUBLE_EQ(tree.tieMargin, 1e-6);
  EXPECT_DOUBLE_EQ(tree.splitTolerance, 1e-6);

  // `<= 2.5: bad (15.27/2.27)`: bad 13 of 15.27, good (the other of two) 2.27.
  const Node& first = nodeOn(tree, 7);
  EXPECT_TRUE(first.leaf);
  EXPECT_EQ(first.test, NodeTest::LessEqual);
  EXPECT_DOUBLE_EQ(first.number, 2.5);
  EXPECT_DOUBLE_EQ(first.weight, 15.27);
  EXPECT_EQ(first.classCode, classCode(model, "bad"));
  expectShares(first.distribution, {13.0 / 15.27, 2.27 / 15.27});
  EXPECT_TRUE(first.classScores().empty());

  // `working-hours <= 39.0: good (2.49/0.31)`.
  const Node& hours = nodeOn(tree, 16);
  EXPECT_EQ(hours.classCode, classCode(model, "good"));
  expectShares(hours.distribution, {0.31 / 2.49, 2.18 / 2.49});

  // `= yes` then `!= yes`: one value, and every other value on the `!=` side.
  const Node& yes = nodeOn(tree, 9);
  const Node& notYes = nodeOn(tree, 14);
  const Attribute& assistance = model.attributes[yes.attribute];
  EXPECT_EQ(assistance.name, "longterm-disability-assistance");
  EXPECT_FALSE(assistance.numeric);
  EXPECT_TRUE(assistance.otherValues);
  EXPECT_EQ(assistance.values, (std::vector<std::string>{"yes"}));
  EXPECT_EQ(yes.test, NodeTest::In);
  EXPECT_EQ(notYes.test, NodeTest::NotIn);
  EXPECT_EQ(yes.values, (std::vector<std::size_t>{1}));
  EXPECT_EQ(notYes.values, (std::vector<std::size_t>{1}));
  // The weights below each side: 2.0 + 3.99 + 25.67 and 2.49 + 5.41 + 2.17.
  EXPECT_NEAR(yes.weight, 31.66, 1e-9);
  EXPECT_NEAR(notYes.weight, 10.07, 1e-9);
  EXPECT_NEAR(tree.nodes[0].weight, 57.0, 1e-9);
  EXPECT_EQ(yes.end, 8u);  // itself and the four nodes below it, in pre-order
}

TEST(PrunedTreeReader, NotEqualSideTakesValuesTheTreeNeverPrints) {
  const Model model = readOk(sample("single/weather.nominal.prunedb.txt"));
  EXPECT_EQ(model.classes, (std::vector<std::string>{"yes", "no"}));
  const Tree& tree = model.members[0];
  const Node& other = nodeOn(tree, 8);  // `outlook != overcast`
  const Attribute& outlook = model.attributes[other.attribute];
  // sunny and rainy are never printed: known values all the same, on the `!=` side.
  EXPECT_EQ(outlook.values, (std::vector<std::string>{"overcast"}));
  EXPECT_TRUE(outlook.otherValues);
  EXPECT_EQ(other.test, NodeTest::NotIn);
  EXPECT_DOUBLE_EQ(other.weight, 10.0);  // 5.0 + 5.0
  // `humidity != high: yes (5.0/1.0)`: yes 4/5, no 1/5.
  expectShares(nodeOn(tree, 10).distribution, {0.8, 0.2});
}

TEST(PrunedTreeReader, LaplaceLeavesSmoothTheDistributionButNotTheClassScores) {
  const Model plain = readOk(sample("single/labor.pruned.txt"));
  const Model smoothed = readOk(sample("single/labor.pruneda.txt"));  // `Options: -A`
  // `statutory-holidays <= 10: bad (10.77/4.77)`: bad 6, good 4.77, k = 2.
  const Node& a = nodeOn(plain.members[0], 7);
  const Node& b = nodeOn(smoothed.members[0], 9);
  EXPECT_EQ(a.printed, b.printed);
  expectShares(a.distribution, {6.0 / 10.77, 4.77 / 10.77});
  EXPECT_TRUE(a.classScores().empty());
  expectShares(b.distribution, {7.0 / 12.77, 5.77 / 12.77});
  expectShares(b.classScores(), {6.0 / 10.77, 4.77 / 10.77});
  EXPECT_EQ(b.classCode, classCode(smoothed, "bad"));
  // `> 10: good (30.96/1.0)`: (1 + 1) / 32.96 and (29.96 + 1) / 32.96.
  expectShares(nodeOn(smoothed.members[0], 10).distribution, {2.0 / 32.96, 30.96 / 32.96});
}

// A tree of three classes with Laplace leaves, one of them empty: the empty
// leaf smooths its parent's weights, with k = 3 from the confusion matrix
// although the tree prints two classes only.
TEST(PrunedTreeReader, LaplaceEmptyLeafSmoothsItsParentsWeightsOverTheDeclaredClasses) {
  const std::string text =
      "\nOptions: -A \n\nPrunedTree pruned tree\n------------------\n\n"
      "outlook = sunny\n"
      "|   humidity = high: no (3.0)\n"
      "|   humidity = normal: yes (2.0/0.5)\n"
      "|   humidity = low: yes (0.0)\n"
      "outlook = overcast: yes (4.0)\n"
      "\nNumber of Leaves  : \t4\n\nSize of the tree : \t6\n\n"
      "=== Confusion Matrix ===\n\n a b c  <-- classified as\n 6 0 0 | a = yes\n 0 3 0 | b = no\n 0 0 0 | c = maybe\n";
  const Model model = readOk(text);
  EXPECT_EQ(model.classes, (std::vector<std::string>{"yes", "no", "maybe"}));
  const Node& low = nodeOn(model.members[0], 10);
  EXPECT_DOUBLE_EQ(low.weight, 0.0);
  EXPECT_EQ(low.classCode, 1u);
  // The parent: yes 1.5, no 3, weight 5; the 0.5 errors of a tree of three
  // classes belong to no class the printout names, and are split between the
  // leaf's two other classes.
  expectShares(low.distribution, {2.5 / 8.0, 4.25 / 8.0, 1.25 / 8.0});
  expectShares(low.classScores(), {1.5 / 5.0, 3.25 / 5.0, 0.25 / 5.0});
}

TEST(PrunedTreeReader, LaplaceFromTheSchemeLineOfARunsInformation) {
  const std::string tree = linesOf(sample("single/labor.pruned.txt"), 2, 35);
  const std::string text =
      "=== Run information ===\n\n"
      "Scheme:toolkit.learners.trees.PrunedTree -C 0.25 -M 2 -A\n"
      "Relation:     labor-neg-data\nInstances:    57\nAttributes:   3\n"
      "              wage-increase-first-year\n              statutory-holidays\n              class\n"
      "Test mode:10-fold cross-validation\n\n=== Classifier model (full training set) ===\n\n" +
      tree;
  const Model model = readOk(text);
  EXPECT_EQ(model.classes, (std::vector<std::string>{"bad", "good"}));
  const Tree& read = model.members[0];
  EXPECT_EQ(read.line, 14u);
  // `wage-increase-first-year <= 2.5: bad (15.27/2.27)` on line 17: (13 + 1) / 17.27.
  const Node& leaf = nodeOn(read, 17);
  expectShares(leaf.distribution, {14.0 / 17.27, 3.27 / 17.27});
  expectShares(leaf.classScores(), {13.0 / 15.27, 2.27 / 15.27});
}

TEST(PrunedTreeReader, EmptyLeavesTakeTheWeightsOfTheirParentOrFurtherUp) {
  const std::string text =
      "outlook = sunny\n"
      "|   humidity = high: no (3.0)\n"
      "|   humidity = normal: yes (2.0/1.0)\n"
      "|   humidity = low: yes (0.0)\n"
      "outlook = overcast: yes (4.0)\n"
      "outlook = rainy: no (0.0)\n"
      "outlook = foggy\n"
      "|   windy = TRUE: no (0.0)\n"
      "|   windy = FALSE: no (0.0)\n";
  const Model model = readOk(text);
  // No matrix: the classes in order of first appearance.
  EXPECT_EQ(model.classes, (std::vector<std::string>{"no", "yes"}));
  const Tree& tree = model.members[0];
  // sunny: no 3 + 1, yes 1, weight 5; the whole tree adds yes 4: no 4, yes 5 of 9.
  expectShares(nodeOn(tree, 4).distribution, {4.0 / 5.0, 1.0 / 5.0});
  EXPECT_EQ(nodeOn(tree, 4).classCode, 2u);  // the printed class, yes
  expectShares(nodeOn(tree, 6).distribution, {4.0 / 9.0, 5.0 / 9.0});
  EXPECT_EQ(nodeOn(tree, 6).classCode, 1u);
  // foggy weighs nothing: its leaves look one further up, to the whole tree.
  expectShares(nodeOn(tree, 8).distribution, {4.0 / 9.0, 5.0 / 9.0});
  EXPECT_DOUBLE_EQ(nodeOn(tree, 7).weight, 0.0);
  EXPECT_DOUBLE_EQ(nodeOn(tree, 1).weight, 5.0);
}

TEST(PrunedTreeReader, GraftedLeavesAnswerWithTheRowsFromElsewhere) {
  const Model model = readOk(sample("single/iris.graft.txt"));
  const Tree& tree = model.members[0];
  EXPECT_EQ(tree.nodes.size(), 21u);
  const std::size_t versicolor = classCode(model, "Iris-versicolor");
  const std::size_t virginica = classCode(model, "Iris-virginica");
  // `petalwidth <= 1.35: Iris-versicolor (0.0|28.0)`: 28 of 28; at its
  // grafted test it counts 0.01 against the 3.0 of the other side.
  const Node& graft = nodeOn(tree, 11);
  EXPECT_EQ(graft.classCode, versicolor);
  expectShares(graft.distribution, {0.0, 1.0, 0.0});
  EXPECT_DOUBLE_EQ(graft.weight, 0.01);
  EXPECT_DOUBLE_EQ(nodeOn(tree, 12).weight, 3.0);
  // `(0.0|19.0/2.0)`: virginica 17 of 19; the 2 others are of no class a
  // tree of three classes names, and are split between the other two.
  expectShares(nodeOn(tree, 21).distribution, {1.0 / 19.0, 1.0 / 19.0, 17.0 / 19.0});
  EXPECT_EQ(nodeOn(tree, 21).classCode, virginica);
  // The other side of that graft answers with its own `(3.0/1.0)`.
  expectShares(nodeOn(tree, 20).distribution, {1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0});
  EXPECT_DOUBLE_EQ(nodeOn(tree, 20).weight, 3.0);
  // Elsewhere the shares are the sums of A below: 0 + 0 + 3 and 0 + 3 + 0 + 0 + 0.
  EXPECT_DOUBLE_EQ(nodeOn(tree, 9).weight, 6.0);
  EXPECT_DOUBLE_EQ(nodeOn(tree, 10).weight, 3.0);
  EXPECT_DOUBLE_EQ(nodeOn(tree, 15).weight, 3.0);
}

// The four grafted forms, the other side of a graft of no weight, and an
// empty leaf whose parent holds a graft (it counts A/B there, not C/D).
TEST(PrunedTreeReader, GraftedFormsAndTheEmptyLeavesBesideThem) {
  const std::string text =
      "\nGraftedTree pruned tree\n------------------\n\n"
      "z = p: a (5.0/1.0)\n"
      "z = q: b (0.0)\n"
      "z = r\n"
      "|   y <= 2: b (2.0/0.5|6.0/1.5)\n"
      "|   y > 2\n"
      "|   |   w <= 1: a (0.0)\n"
      "|   |   w > 1: b (0.0|3.0/1.0)\n"
      "z = s\n"
      "|   v = t: a (1.0|2.0)\n"
      "|   v != t: b (1.0/0.25|4.0)\n"
      "\nNumber of Leaves  : \t7\n\nSize of the tree : \t11\n";
  const Model model = readOk(text);
  EXPECT_EQ(model.classes, (std::vector<std::string>{"a", "b"}));
  const Tree& tree = model.members[0];
  // `(2.0/0.5|6.0/1.5)`: b 4.5 and a 1.5 of 6; its share at its test is A = 2.0.
  expectShares(nodeOn(tree, 8).distribution, {0.25, 0.75});
  EXPECT_DOUBLE_EQ(nodeOn(tree, 8).weight, 2.0);
  EXPECT_DOUBLE_EQ(nodeOn(tree, 9).weight, 0.0);  // the A below: 0.0 and 0.0
  // `w <= 1: a (0.0)` is the other side of a graft: a for certain.
  expectShares(nodeOn(tree, 10).distribution, {1.0, 0.0});
  EXPECT_EQ(nodeOn(tree, 10).classCode, 1u);
  // `(0.0|3.0/1.0)`: b 2, a 1 of 3; 0.01 at its test.
  expectShares(nodeOn(tree, 11).distribution, {1.0 / 3.0, 2.0 / 3.0});
  EXPECT_DOUBLE_EQ(nodeOn(tree, 11).weight, 0.01);
  // `(1.0|2.0)` and `(1.0/0.25|4.0)` at an `=` / `!=` graft.
  expectShares(nodeOn(tree, 13).distribution, {1.0, 0.0});
  expectShares(nodeOn(tree, 14).distribution, {0.0, 1.0});
  EXPECT_DOUBLE_EQ(nodeOn(tree, 14).weight, 1.0);
  // `z = q: b (0.0)` takes the whole tree's own rows, A/B of every leaf:
  // a 4 (z = p) + 0.5 (y <= 2) + 1 (v = t) + 0.25 (v != t), b 1 + 1.5 + 0.75,
  // of 5 + 2 + 1 + 1 = 9 (the C/D count nothing here).
  expectShares(nodeOn(tree, 6).distribution, {5.75 / 9.0, 3.25 / 9.0});
  EXPECT_EQ(nodeOn(tree, 6).classCode, 2u);
}

TEST(PrunedTreeReader, RefusesAGraftedLeafOutsideABinarySplit) {
  const ReadResult result = readModel("z = p: a (5.0)\nz = q: b (0.0|2.0)\nz = r: a (1.0)\n");
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].line, 1u);
  EXPECT_NE(result.errors[0].message.find("binary split"), std::string::npos) << result.errors[0].message;
}

// --- the pruned-tree layout, spaced leaves ---------------------------------

TEST(PrunedTreeReader, HeldOutCountsOfAClassTreeJoinTheGrowingCounts) {
  const Model model = readOk(sample("single/labor.errtree.txt"));
  EXPECT_FALSE(model.predictsNumber);
  EXPECT_EQ(model.classes, (std::vector<std::string>{"bad", "good"}));
  const Tree& tree = model.members[0];
  EXPECT_EQ(tree.nodes.size(), 9u);
  EXPECT_DOUBLE_EQ(tree.tieMargin, 0.0);
  EXPECT_DOUBLE_EQ(tree.splitTolerance, 0.0);
  const Node& narrow = nodeOn(tree, 9);  // `working-hours < 36 : good (2.18/1) [1/0]`
  EXPECT_EQ(narrow.test, NodeTest::Less);
  // good (2.18 - 1) + (1 - 0), bad 1 + 0, of 3.18; the share is W alone.
  expectShares(narrow.distribution, {1.0 / 3.18, 2.18 / 3.18});
  EXPECT_EQ(narrow.classCode, 2u);
  EXPECT_DOUBLE_EQ(narrow.weight, 2.18);
  // `>= 4.25 : good (3/0) [2.25/1]`: good 3 + 1.25, bad 1, of 5.25.
  const Node& high = nodeOn(tree, 14);
  EXPECT_EQ(high.test, NodeTest::GreaterEqual);
  expectShares(high.distribution, {1.0 / 5.25, 4.25 / 5.25});
  EXPECT_DOUBLE_EQ(nodeOn(tree, 12).weight, 6.5);  // 3.5 + 3
  EXPECT_DOUBLE_EQ(nodeOn(tree, 8).weight, 12.0);  // 2.18 + 9.82
}

TEST(PrunedTreeReader, ClassLeafOfNoWeightTakesItsNearestAncestorsCounts) {
  // The second member of a bagged sample, cut out with its title.
  const std::string text = linesOf(sample("ensemble/labor.bag-errtree-3.txt"), 20, 31);
  const Model model = readOk(text);
  const Tree& tree = model.members[0];
  EXPECT_EQ(tree.line, 1u);
  const Node& average = nodeOn(tree, 8);  // `vacation = average : bad (0/0) [0/0]`
  EXPECT_EQ(average.printed, "vacation = average : bad (0/0) [0/0]");
  EXPECT_DOUBLE_EQ(average.weight, 0.0);
  // Its parent: bad (4.14 - 0.14) + (2.29 - 0.29) = 6, good 0.14 + 0.29 +
  // 2.07 + 0.14 = 2.64, of 4.14 + 2.29 + 2.07 + 0.14 = 8.64.
  // The classes in order of appearance: bad first. The class is the first
  // largest of that.
  EXPECT_EQ(model.classes[0], "bad");
  expectShares(average.distribution, {6.0 / 8.64, 2.64 / 8.64});
  EXPECT_EQ(average.classCode, 1u);

  // A parent of no weight either: one further up, to the root's b (3 - 1) +
  // (1 - 0) = 3 and a 1 + 0 = 1, of 3 + 1.
  const Model up = readOk("x < 1 : b (3/1) [1/0]\nx >= 1\n|   y = p : b (0/0) [0/0]\n|   y = q : b (0/0) [0/0]\n");
  EXPECT_EQ(up.classes, (std::vector<std::string>{"b"}));
  // Of one class known, the errors belong to no class the printout names.
  expectShares(nodeOn(up.members[0], 3).distribution, {3.0 / 4.0});
  const Model two = readOk("x < 1 : b (3/1) [1/0]\nx >= 1\n|   y = p : b (0/0) [0/0]\n|   y = q : a (0/0) [0/0]\n");
  expectShares(nodeOn(two.members[0], 3).distribution, {0.75, 0.25});
  expectShares(nodeOn(two.members[0], 4).distribution, {0.75, 0.25});
  EXPECT_EQ(nodeOn(two.members[0], 4).classCode, 1u);  // the first largest, b
}

TEST(PrunedTreeReader, RegressionTreeLeavesHoldTheirValuesAndGrowingWeights) {
  const Model model = readOk(sample("number/cpu.errtree.txt"));
  EXPECT_TRUE(model.predictsNumber);
  EXPECT_TRUE(model.classes.empty());
  const Tree& tree = model.members[0];
  EXPECT_EQ(tree.nodes.size(), 15u);
  const Node& leaf = nodeOn(tree, 7);  // `CHMIN < 7.5 : 50.48 (110/1908.4) [55/760.29]`
  EXPECT_DOUBLE_EQ(leaf.value, 50.48);
  EXPECT_DOUBLE_EQ(leaf.weight, 110.0);
  EXPECT_TRUE(leaf.distribution.empty());
  // `MMAX < 48000`: 110 + 2 + 7 + 9 + 5 + 2 + 2; the hold-out weights count nothing.
  EXPECT_DOUBLE_EQ(nodeOn(tree, 6).weight, 137.0);
  EXPECT_DOUBLE_EQ(nodeOn(tree, 19).value, 961.25);

  const Model leafAlone = readOk(sample("number/cpu.errtreeLeaf.txt"));
  ASSERT_EQ(leafAlone.members[0].nodes.size(), 1u);
  EXPECT_TRUE(leafAlone.members[0].nodes[0].leaf);
  EXPECT_DOUBLE_EQ(leafAlone.members[0].nodes[0].value, 105.62);
  EXPECT_EQ(leafAlone.members[0].nodes[0].line, 7u);

  const Model wage = readOk(sample("number/labor.wage1.errtree.txt"));
  const Tree& two = wage.members[0];
  EXPECT_DOUBLE_EQ(nodeOn(two, 6).value, 2.51);
  EXPECT_DOUBLE_EQ(nodeOn(two, 6).weight, 11.56);
  EXPECT_DOUBLE_EQ(nodeOn(two, 7).value, 4.37);
  EXPECT_DOUBLE_EQ(nodeOn(two, 7).weight, 25.44);
  EXPECT_DOUBLE_EQ(two.nodes[0].weight, 37.0);
}

TEST(PrunedTreeReader, NumbersOrClassesByTheEvaluationOrElseByTheLeaves) {
  const std::string tree =
      "ErrorTree\n============\n\nx < 2 : 1.5 (3/0.2) [1/0.1]\nx >= 2 : 7 (4/0.3) [2/0.4]\n\nSize of the tree : 3\n";
  EXPECT_TRUE(readOk(tree).predictsNumber);  // no evaluation: every label a number
  // An evaluation of classes: classes named by numbers.
  const Model classes = readOk(tree + "\nCorrectly Classified Instances 5 71.4 %\n");
  EXPECT_FALSE(classes.predictsNumber);
  EXPECT_EQ(classes.classes, (std::vector<std::string>{"1.5", "7"}));
  // Labels that are no numbers with an evaluation of a number.
  const std::string named = "ErrorTree\n============\n\nx < 2 : low (3/0) [1/0]\nx >= 2 : high (4/1) [2/0]\n\n"
                            "Size of the tree : 3\n\nCorrelation coefficient 0.9\n";
  const ReadResult result = readModel(named);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_EQ(result.errors[0].line, 4u);
  EXPECT_EQ(result.errors[0].column, 9u);
  EXPECT_EQ(result.errors[0].message, "'low' is not a number");
}

TEST(PrunedTreeReader, SpacedLeavesWithoutHeldOutCountsAndAnEmptyLeaf) {
  const Model model = readOk(sample("single/labor.rnd.txt"));
  const Tree& tree = model.members[0];
  EXPECT_EQ(tree.nodes.size(), 30u);
  // `pension = ret_allw : bad (0/0)` takes its parent's: bad 1.79 + 1.58, good 0.08, of 3.45.
  const Node& empty = nodeOn(tree, 14);
  expectShares(empty.distribution, {3.37 / 3.45, 0.08 / 3.45});
  EXPECT_EQ(empty.classCode, 1u);
  // `contribution-to-health-plan = half : good (0.18/0.05)`.
  expectShares(nodeOn(tree, 20).distribution, {0.05 / 0.18, 0.13 / 0.18});
  EXPECT_EQ(model.attributes[nodeOn(tree, 20).attribute].values,
            (std::vector<std::string>{"none", "half", "full"}));
  EXPECT_FALSE(model.attributes[nodeOn(tree, 20).attribute].otherValues);
}

// --- whole printouts ------------------------------------------------------

TEST(ModelReader, ByteOrderMarkAndCrLfReadAsThePlainSample) {
  const Model plain = readOk(sample("single/iris.graft.txt"));
  const Model marked = readOk(sample("single/iris.graft.bomcrlf.txt"));
  ASSERT_EQ(marked.members.size(), 1u);
  EXPECT_EQ(marked.classes, plain.classes);
  const std::vector<Node>& a = plain.members[0].nodes;
  const std::vector<Node>& b = marked.members[0].nodes;
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].printed);
    EXPECT_EQ(b[i].printed, a[i].printed);  // no CR kept
    EXPECT_EQ(b[i].line, a[i].line);
    EXPECT_EQ(b[i].weight, a[i].weight);
    EXPECT_EQ(b[i].distribution, a[i].distribution);
  }
  EXPECT_EQ(marked.attributes[0].name, "petalwidth");  // no mark in front
}

TEST(ModelReader, TreeCutOutWithAndWithoutItsTitleReadsAsTheWhole) {
  const std::string whole = sample("single/labor.prunedb.txt");
  const Model full = readOk(whole);
  const Model titled = readOk(linesOf(whole, 4, 19));  // title, rule, blank, tree, blank
  const Model bare = readOk(linesOf(whole, 7, 18));
  // Cut from a run's output at the heading of its model.
  const Model headed = readOk("=== Classifier model (full training set) ===\n\n" + linesOf(whole, 4, 22));
  for (const Model* cut : {&titled, &bare, &headed}) {
    ASSERT_EQ(cut->members.size(), 1u);
    const std::vector<Node>& a = full.members[0].nodes;
    const std::vector<Node>& b = cut->members[0].nodes;
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(a[i].printed);
      EXPECT_EQ(b[i].printed, a[i].printed);
      EXPECT_EQ(b[i].weight, a[i].weight);
      EXPECT_EQ(b[i].end, a[i].end);
      EXPECT_EQ(b[i].values, a[i].values);
    }
  }
  // Without a matrix the classes come in order of first appearance, which
  // here is the matrix's too.
  EXPECT_EQ(bare.classes, full.classes);
  EXPECT_EQ(nodeOn(titled.members[0], 4).printed, nodeOn(full.members[0], 7).printed);
}

// A tree cut out without its title goes to the reader of its layout, told by
// its markers, tests and leaves alone.
TEST(ModelReader, CutOutTreesGoToTheReaderOfTheirLayout) {
  const std::string m5 = sample("number/cpu.m5.txt");
  const Model model = readOk(m5.substr(m5.find("CHMIN <= 7.5")));  // `CHMIN >  7.5 : ` and `LM1 (165/12.903%)`
  EXPECT_TRUE(model.predictsNumber);
  EXPECT_EQ(model.members[0].linearModels.size(), 5u);

  const std::string spaced = linesOf(sample("single/labor.errtree.txt"), 8, 15);  // `<` and ` : CLASS (W/E) [HW/HE]`
  const Model errors = readOk(spaced);
  EXPECT_FALSE(errors.predictsNumber);
  EXPECT_DOUBLE_EQ(errors.members[0].tieMargin, 0.0);
  // Without the matrix good comes first: `working-hours < 36 : good (2.18/1) [1/0]`.
  EXPECT_EQ(errors.classes, (std::vector<std::string>{"good", "bad"}));
  expectShares(nodeOn(errors.members[0], 2).distribution, {2.18 / 3.18, 1.0 / 3.18});

  const Model cart = readOk(sample("single/iris.cart.cut.txt"));  // `|  ` and `CLASS(M/R)`
  EXPECT_NE(cart.kind.find("CART"), std::string::npos) << cart.kind;
  const Model id3 = readOk(linesOf(sample("single/contact-lenses.id3.txt"), 5, 18));  // `|  ` and `: CLASS`
  EXPECT_NE(id3.kind.find("ID3"), std::string::npos) << id3.kind;
}

// A learner wrapped in a filter that only removes attributes computes on the
// data's own values: read, alone or as a member, with the filtered header's
// class order; every other filter is refused at its name.
TEST(ModelReader, FiltersThatOnlyRemoveAttributesAreRead) {
  const std::string centred = sample("refuse/iris.center-pruned.txt");
  const auto filteredBy = [&](const std::string& filter) {
    std::string text = centred;
    for (std::size_t at = text.find("toolkit.filters.unsupervised.attribute.Center"); at != std::string::npos;
         at = text.find("toolkit.filters.unsupervised.attribute.Center", at + 1)) {
      text.replace(at, std::strlen("toolkit.filters.unsupervised.attribute.Center"), filter);
    }
    return text;
  };
  for (const char* filter : {"toolkit.filters.unsupervised.attribute.Remove -R 1", "other.package.RemoveUseless"}) {
    SCOPED_TRACE(filter);
    const ReadResult read = readModel(filteredBy(filter));
    ASSERT_TRUE(read.errors.empty()) << read.errors[0].message;
    EXPECT_EQ(read.model.members.size(), 1u);
    EXPECT_EQ(read.model.classes, (std::vector<std::string>{"Iris-setosa", "Iris-versicolor", "Iris-virginica"}));
    EXPECT_EQ(read.model.members[0].nodes[1].number, -0.598667);
  }
  for (const char* filter : {"toolkit.filters.unsupervised.attribute.Normalize", "a.b.Discretize -B 10",
                             "toolkit.filters.unsupervised.attribute.MathExpression -E A"}) {
    SCOPED_TRACE(filter);
    const ReadResult read = readModel(filteredBy(filter));
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].line, 4u);
    EXPECT_EQ(read.errors[0].column, 95u);
    EXPECT_NE(read.errors[0].message.find(std::string("the filter '") + std::string(filter).substr(0, std::string(filter).find(' '))),
              std::string::npos)
        << read.errors[0].message;
  }
}

// A model of another kind than a tree or a rule model is refused naming
// what it is, at the line that shows it: by its fixed lines and table
// heads, never by its title.
TEST(ModelReader, ModelsOfOtherKindsAreRefusedNamingTheirKind) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t line;
    const char* says;
  };
  const Case cases[] = {
      {"a support-vector machine",
       "\nOptions: -C 1.0\n\nSVM\n\nKernel used:\n  Linear Kernel: K(x,y) = <x,y>\n\n"
       "         0.6853 * (normalized) sepallength\n",
       6, "a support-vector machine"},
      {"a network", "Sigmoid Node 0\n    Inputs    Weights\n    Threshold    -3.56\n    Node 3    5.68\n", 1,
       "a neural network"},
      {"a nearest-neighbour search", "IB1 instance-based classifier\nusing 1 nearest neighbour(s) for classification\n",
       2, "a nearest-neighbour search"},
      {"a naive Bayes model",
       "Naive Bayes Classifier\n\n                 Class\nAttribute          yes      no\n                (0.63)  (0.38)\n"
       "===============================\ntemperature\n  mean          72.9697 74.8364\n  std. dev.      5.2304   7.384\n",
       8, "a naive Bayes model"},
      {"a logistic regression",
       "Logistic Regression with ridge parameter of 1.0E-8\nCoefficients...\n                     Class\n"
       "Variable               yes\n==========================\noutlook=sunny      -5.5\n",
       2, "a logistic regression"},
      {"a linear function", "Linear Regression Model\n\nclass =\n\n      0.0491 * MYCT +\n      0.0152 * MMIN +\n    -66.4807\n",
       3, "a linear function"},
      {"a Bayes network",
       "Bayes Network Classifier\nnot using ADTree\n#attributes=5 #classindex=4\n"
       "Network structure (nodes followed by parents)\noutlook(3): play\nplay(2):\nLogScore Bayes: -83.3\n",
       7, "a Bayes network"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReadResult result = readModel(c.text);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].line, c.line) << result.errors[0].message;
    EXPECT_NE(result.errors[0].message.find(std::string(c.says) + " "), std::string::npos) << result.errors[0].message;
    EXPECT_NE(result.errors[0].message.find("not a tree or a rule model"), std::string::npos) << result.errors[0].message;
  }
  // Text of no model at all is still no model found.
  const ReadResult words = readModel("\nsome words\n\nmore words\n");
  ASSERT_EQ(words.errors.size(), 1u);
  EXPECT_NE(words.errors[0].message.find("no model found"), std::string::npos);
}

TEST(ModelReader, CallingConventionReadsFromTheTitleThroughTheTotals) {
  const std::string text = sample("single/labor.prunedb.txt");
  const Lines lines(text);
  Model model;
  ModelBuilder builder(model);
  std::size_t at = 3;  // the title
  const Tree tree = readTreePrintout(lines, at, ReadOptions(), builder);
  EXPECT_EQ(at, 22u);  // past `Size of the tree : 13` on line 22
  EXPECT_EQ(tree.nodes.size(), 13u);
  at = 6;  // the tree's first line
  Model again;
  ModelBuilder second(again);
  readPrunedTree(lines, at, ReadOptions(), second);
  EXPECT_EQ(at, 22u);
}

// Every sample of what no header can compute is refused at its line, saying
// what it is.
TEST(ModelReader, RefusesWhatNoHeaderCanCompute) {
  struct Case {
    const char* file;
    std::size_t line;
    const char* says;
  };
  const Case cases[] = {
      {"iris.forest.txt", 2, "an ensemble that prints none of its trees"},
      {"iris.center-pruned.txt", 4, "wrapped in the filter 'toolkit.filters.unsupervised.attribute.Center'"},
      {"iris.bag-center-pruned.txt", 6, "wrapped in the filter 'toolkit.filters.unsupervised.attribute.Center'"},
  };
  std::set<std::string> covered;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    covered.insert(c.file);
    const ReadResult result = readModel(sample(std::string("refuse/") + c.file));
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].line, c.line);
    EXPECT_NE(result.errors[0].message.find(c.says), std::string::npos) << result.errors[0].message;
    EXPECT_TRUE(result.model.members.empty());
  }
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVANE_SAMPLES) + "/refuse")) {
    EXPECT_TRUE(covered.count(entry.path().filename().string())) << entry.path() << " has no case";
  }
}

// Damaged printouts fail at their line; nothing is read from them.
TEST(ModelReader, RefusesDamagedPrintoutsAtTheirLine) {
  const std::string whole = sample("single/labor.prunedb.txt");  // the tree on lines 7..18, its totals on 20, 22
  const std::size_t n = lineCount(whole);
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t column;
    const char* says;
  };
  const Case cases[] = {
      {"two printouts in one file", whole + whole, n + 4, 1, "a second tree printout"},
      {"a stray tree line after the end", withLineAt(whole, 26, "duration > 2.0: good (2.17)"), 26, 1,
       "a tree line after the end of the tree"},
      {"a stray marked line after the totals", withLineAt(whole, 24, "|   duration > 2.0: good (2.17)"), 24, 1,
       "a tree line after the end of the tree"},
      {"the file ends in the middle of the tree", linesOf(whole, 1, 13), 13, 48, "ends inside the tree"},
      {"the file ends between the branches of a split", linesOf(whole, 1, 12), 10, 9,
       "a numeric split with one branch"},
      {"the file ends inside a leaf line", linesOf(whole, 1, 10) + "|   |   |   wage-increase-first-year <= 3.0: bad (2.",
       11, 41, "is not a number"},
      {"the file ends before the totals", linesOf(whole, 1, 19), 19, 1, "ends before the tree's totals"},
      {"the file ends between the totals", linesOf(whole, 1, 21), 22, 1, "expected 'Size of the tree : N'"},
      {"text where the totals belong", linesOf(whole, 1, 19) + "Time taken to build model: 0.01 seconds\n", 20, 1,
       "expected the tree's totals"},
      {"totals that disagree with the tree", withLine(whole, 20, "Number of Leaves  : \t8"), 20, 22,
       "the tree has 7 leaves but its totals say 8"},
      {"a blank line inside the tree", withLineAt(whole, 13, ""), 13, 1, "blank line inside the tree"},
      {"a level that jumps", withLine(whole, 16, "|   |   |   |   working-hours <= 39.0: good (2.49/0.31)"), 16, 13,
       "level jumps from 2 to 4: a line goes at most one level deeper than the line above"},
      {"the models of leaves after a tree that names none", whole + "\nLM_1:\nClass 0 :\n29.99 + \n", n + 2, 1,
       "the start of models that leaves name"},
      {"linear models after a tree that names none", whole + "\nLM num: 1\nclass = \n\t1.0\n", n + 2, 1,
       "the start of models that leaves name"},
      {"a '!=' without its '=' above", withLine(whole, 9, "|   longterm-disability-assistance != no"), 9, 5,
       "without 'longterm-disability-assistance = no' just above it"},
      {"a numeric split on two numbers", "x <= 1: low (3.0)\nx > 2: high (1.0)\n", 2, 5,
       "'2' is not the number of the test above"},
      {"a value printed twice", "a = x: yes (1.0)\na = x: no (1.0)\n", 2, 5, "value 'x' printed twice"},
      {"a line that is no test", "a = x\n|   b = y: yes (1.0)\n|   b ~ z: no (1.0)\na = w: no (1.0)\n", 3, 5,
       "cannot read tree line: expected ATTRIBUTE OPERATOR VALUE, the operator one of = <= > < >= with a space on "
       "each side"},
      {"a test with nothing below it", "a = x: no (1.0)\na = y\n", 2, 1,
       "test has no leaf and no line one level deeper below it"},
      {"a numeric test on no number", "a <= 1: yes (1.0)\na > 1,5: no (1.0)\n", 2, 5, "'1,5' is not a number"},
      {"a test below a leaf", "a = x: yes (1.0)\n|   b = y: no (1.0)\n", 2, 5, "test below a leaf"},
      {"tests on two attributes at one node", "a = x: yes (1.0)\nb = y: no (1.0)\n", 2, 1,
       "test on 'b' beside tests on 'a': the tests of one node share one attribute"},
      {"an operator of the other leaf form", "a <= 1: yes (1.0)\na >= 1: no (1.0)\n", 2, 3, "test operator '>='"},
      {"held-out counts on one leaf only",
       "ErrorTree\n============\n\nx < 2 : a (3/0) [1/0]\nx >= 2 : b (4/1)\n\nSize of the tree : 3\n", 5, 12,
       "held-out counts '[HW/HE]' on some leaves only"},
      {"more errors than weight", "a = x: yes (1.0/2.0)\na = y: no (1.0)\n", 1, 12, "more errors than weight"},
      {"an empty input", "", 1, 1, "an empty input"},
      {"only blank lines", "\n\n \n", 1, 1, "an empty input"},
      {"options and nothing else", "\nOptions: -A \n\n", 1, 1, "no model found"},
      {"a title and its rule without a tree", "\nPrunedTree pruned tree\n------------------\n\nNumber of Leaves  : \t0\n",
       1, 1, "no model found"},
      {"text that is no model", "\nsome words\n\nmore words\n", 1, 1, "no model found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readModel(c.text);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].line, c.line);
    EXPECT_EQ(result.errors[0].column, c.column);
    EXPECT_NE(result.errors[0].message.find(c.says), std::string::npos) << result.errors[0].message;
    EXPECT_TRUE(result.model.members.empty());
  }
}

TEST(ModelReader, TextAfterTheModelIsReadOnlyForTheClassOrder) {
  // A cut-out tree whose tie would go to `no` in order of appearance; the
  // matrix after it declares `yes` first.
  const std::string text =
      "windy = TRUE: no (4.0)\nwindy = FALSE\n|   outlook = sunny: no (2.0/1.0)\n|   outlook = rainy: yes (2.0)\n\n"
      "Time taken to build model: 0.01 seconds\n\n=== Confusion Matrix ===\n\n a b   <-- classified as\n"
      " 3 1 | a = yes\n 1 3 | b = no\n\nKappa statistic 0.5\n";
  const Model model = readOk(text);
  EXPECT_EQ(model.classes, (std::vector<std::string>{"yes", "no"}));
  const Node& tie = nodeOn(model.members[0], 3);
  EXPECT_EQ(tie.classCode, 2u);  // the printed class, no
  expectShares(tie.distribution, {0.5, 0.5});
  EXPECT_EQ(model.kind.find("PrunedTree"), std::string::npos);
  EXPECT_FALSE(model.kind.empty());
}

TEST(ModelReader, ConstantModelOfANumberIsOneLeaf) {
  const Model model = readOk(sample("number/cpu.constant.txt"));
  EXPECT_TRUE(model.predictsNumber);
  ASSERT_EQ(model.members.size(), 1u);
  ASSERT_EQ(model.members[0].nodes.size(), 1u);
  EXPECT_TRUE(model.members[0].nodes[0].leaf);
  EXPECT_DOUBLE_EQ(model.members[0].nodes[0].value, 105.622009569378);
  // Of classes, the printout holds no distribution.
  const ReadResult classes = readModel("\nConstantModel predicts class value: yes\n\nCorrectly Classified Instances 9\n");
  ASSERT_EQ(classes.errors.size(), 1u);
  EXPECT_EQ(classes.errors[0].line, 2u);
  EXPECT_NE(classes.errors[0].message.find("a constant model of classes"), std::string::npos);
}

// Every sample of a single tree is read, by the reader of its family (node
// counts, from the `Size of the tree` totals, for the pruned-tree layout).
// What only some families' nodes hold is made on first use, read as empty
// before, and copied with the node.
TEST(ModelNode, ExtrasAreMadeWhenSetAndCopiedWithTheNode) {
  Node plain;
  const Node& read = plain;
  EXPECT_TRUE(read.scores().empty());
  EXPECT_TRUE(read.conditions().empty());
  EXPECT_FALSE(plain.hasExtras());
  Node rule;
  rule.conditions().push_back(Condition{});
  rule.scores() = {0.5};
  Node copy = rule;
  copy.scores()[0] = -0.5;
  EXPECT_EQ(rule.scores(), std::vector<double>{0.5});
  EXPECT_EQ(copy.conditions().size(), 1u);
  copy = plain;
  EXPECT_FALSE(copy.hasExtras());
  EXPECT_EQ(rule.conditions().size(), 1u);
}

// A node's printed line is a view of the model's text store: what was kept
// stays where it is while more is kept, a text longer than a block included.
TEST(ModelNode, KeptTextLastsWhileMoreIsKept) {
  TextStore texts;
  const std::string_view first = texts.keep("outlook = sunny");
  const std::string big(100000, 'x');
  const std::string_view large = texts.keep(big);
  for (int i = 0; i < 10000; ++i) texts.keep("|   humidity <= 75: yes (2.0)");
  EXPECT_EQ(first, "outlook = sunny");
  EXPECT_EQ(large, big);
  EXPECT_TRUE(texts.keep("").empty());
}

TEST(ModelReader, ReadsEverySingleTreeSampleByItsLayout) {
  struct Case {
    const char* file;
    std::size_t nodes;
    const char* kind;
  };
  const Case cases[] = {
      {"contact-lenses.id3.txt", 0, "ID3"},       {"iris.cart.cut.txt", 0, "CART"},
      {"iris.cart.cuttitle.txt", 0, "CART"},       {"iris.cart.txt", 0, "CART"},
      {"iris.disc.id3.txt", 0, "ID3"},             {"iris.graft.bomcrlf.txt", 21, "grafted"},
      {"iris.graft.txt", 21, "grafted"},           {"iris.prunedb.txt", 9, "pruned"},
      {"iris.stump.txt", 0, "stump"},              {"labor.bf.txt", 0, "CART"},
      {"labor.cart.explorer.txt", 0, "CART"},      {"labor.cart.txt", 0, "CART"},
      {"labor.errtree.txt", 9, "held-out"},        {"labor.graft.txt", 5, "pruned"},
      {"labor.pruned.txt", 5, "pruned"},           {"labor.pruneda.txt", 5, "Laplace"},
      {"labor.prunedb.txt", 13, "binary"},         {"labor.rnd.txt", 30, "' : CLASS (W/E)'"},
      {"labor.stump.txt", 0, "stump"},             {"weather.nominal.prunedb.txt", 5, "binary"},
  };
  std::set<std::string> covered;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    covered.insert(c.file);
    const Model model = readOk(sample(std::string("single/") + c.file));
    ASSERT_EQ(model.members.size(), 1u);
    if (c.nodes != 0) {
      EXPECT_EQ(model.members[0].nodes.size(), c.nodes);
    }
    EXPECT_NE(model.kind.find(c.kind), std::string::npos) << model.kind;
    EXPECT_FALSE(model.classes.empty());
    // A tree's node holds extras only for the class scores of a Laplace leaf.
    for (const Node& node : model.members[0].nodes) {
      EXPECT_TRUE(!node.hasExtras() || !node.classScores().empty()) << "node on line " << node.line;
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(std::string(QUORVANE_SAMPLES) + "/single")) {
    EXPECT_TRUE(covered.count(entry.path().filename().string())) << entry.path() << " has no case";
  }
}

// readNumber reads short decimals by a division of its own: every value
// must be the library's, bit for bit, on the digits and decimals where that
// is taken and just past them.
TEST(LineText, ReadNumberGivesTheLibrarysDoubleBitForBit) {
  const auto libraryValue = [](const std::string& text) {
    double value = 0;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    std::from_chars(first, text.data() + text.size(), value);
    return value;
  };
  const auto bits = [](double value) {
    std::uint64_t out = 0;
    std::memcpy(&out, &value, sizeof out);
    return out;
  };
  std::vector<std::string> texts = {"0",       "-0",       "+0",    "0.0",   "-0.0",   ".5",  "-.5",
                                    "5.",      "0.1",      "0.3",   "2.675", "1e3",    "1E-3", "123456789012345",
                                    "0.000000000000001", "9007199254740993", "1234567890123456", "0.1234567890123456",
                                    "-99999.9999999999", "4.35", "1.7976931348623157", "000000000000000000001.5"};
  std::mt19937_64 random(7);
  for (int n = 0; n < 20000; ++n) {
    const std::size_t digits = 1 + random() % 17;
    std::string text = (random() % 2) ? "-" : "";
    for (std::size_t d = 0; d < digits; ++d) text += static_cast<char>('0' + random() % 10);
    text.insert(text.size() - random() % digits, ".");
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    const std::optional<double> value = readNumber(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(bits(*value), bits(libraryValue(text))) << text;
  }
  for (const std::string_view bad : {"", "-", ".", "1.2.3", "1e", "12a", " 1", "0x1", "inf"}) {
    EXPECT_FALSE(readNumber(bad)) << bad;
  }
}

TEST(LineText, LastSeparatorAnswersAsASearchFromTheBack) {
  const std::string_view texts[] = {"",          ":",        ": ",          "a: b",       "a: b: c",     "a:b",
                                    "a : b : c", "x ::  y",  "a: b (1/2)", ": : : ",     "a :b : c: d", " : "};
  for (const std::string_view text : texts) {
    EXPECT_EQ(lastSeparator(text, ": "), text.rfind(": ")) << text;
    EXPECT_EQ(lastSeparator(text, " : "), text.rfind(" : ")) << text;
  }
}

}  // namespace
}  // namespace quorvane::printout
