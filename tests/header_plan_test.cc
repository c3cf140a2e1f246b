#include "classifier/header_plan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "printout/model.h"

namespace quorvane::classifier {
namespace {

using printout::Model;
using printout::Node;
using Split = printout::Test;

Node node(std::size_t attribute, Split test, double number, std::vector<std::size_t> codes, double weight,
          std::size_t end, std::size_t classCode = 0) {
  Node n;
  n.attribute = attribute;
  n.test = test;
  n.number = number;
  n.values = std::move(codes);
  n.weight = weight;
  n.end = end;
  n.leaf = classCode != 0;
  n.classCode = classCode;
  if (n.leaf) n.distribution = {classCode == 1 ? 1.0 : 0.0, classCode == 2 ? 1.0 : 0.0};
  return n;
}

// outlook = sunny (humidity <= 75: yes, > 75: no), = overcast: yes, = rainy: no.
Model weather(double tolerance = 0) {
  Model model;
  model.attributes = {{"outlook", false, {"sunny", "overcast", "rainy"}, false}, {"humidity", true, {}, false}};
  model.classes = {"yes", "no"};
  printout::Tree tree;
  tree.splitTolerance = tolerance;
  tree.nodes = {node(0, Split::In, 0, {}, 0, 6),
                node(0, Split::In, 0, {1}, 5, 4),
                node(1, Split::LessEqual, 75, {}, 2, 3, 1),
                node(1, Split::Greater, 75, {}, 3, 4, 2),
                node(0, Split::In, 0, {2}, 4, 5, 1),
                node(0, Split::In, 0, {3}, 5, 6, 2)};
  model.members = {tree};
  return model;
}

// The tables hold 32-bit entries: a value past them is refused, never cut.
TEST(HeaderPlanTest, AnEntryPastThirtyTwoBitsIsRefused) {
  EXPECT_EQ(planEntry(UINT32_MAX), UINT32_MAX);
  EXPECT_THROW(planEntry(std::size_t{UINT32_MAX} + 1), std::invalid_argument);
}

TEST(HeaderPlanTest, InnerNodesGoByTheirStepAndLeavesAfter) {
  const Model model = weather();
  const KnownPlan plan = planKnown(model);
  // The numeric node first (`<=` pair), then the root (a table of codes).
  EXPECT_EQ(plan.inner, 2u);
  EXPECT_EQ(plan.rows, (std::vector<PlanEntry>{1, 0, 2, 3, 4, 5}));
  EXPECT_EQ(plan.refs, (std::vector<PlanEntry>{2, 1, 3, 4, 5, 6}));
  EXPECT_FALSE(plan.any(kBelow));
  EXPECT_EQ(plan.ends[kAtMost], 1u);
  EXPECT_EQ(plan.ends[kTable], 2u);
  EXPECT_FALSE(plan.any(kList));
  EXPECT_FALSE(plan.any(kTests));
  EXPECT_TRUE(plan.anyImplied(kTable)) << "the root's children follow its codes' order";
  EXPECT_EQ(plan.tested, (std::vector<PlanEntry>{1, 0}));
  EXPECT_EQ(plan.thresholds, (std::vector<double>{75}));
  EXPECT_EQ(plan.below, (std::vector<PlanEntry>{3}));
  // Two leaves, the one below first, but one pair alone does not pay for the
  // walk's test of pairs.
  EXPECT_FALSE(plan.anyPaired(kAtMost));
  EXPECT_EQ(plan.above, (std::vector<PlanEntry>{4}));
  EXPECT_EQ(plan.orders, (std::vector<PlanEntry>{1}));
  // The number of codes, the child of a code no test names (none), then the
  // child of each code.
  EXPECT_EQ(plan.kids, (std::vector<PlanEntry>{3, 0, 1, 5, 6}));
  EXPECT_EQ(plan.answers, (std::vector<PlanEntry>{1, 2, 1, 2}));
  EXPECT_TRUE(plan.family.empty());
}

// A root on x (200 values) with a leaf for each of the codes 1..`codes`.
Model manyLeaves(std::size_t codes) {
  Model model;
  model.attributes = {{"x", false, std::vector<std::string>(200, "v"), false}};
  model.classes = {"yes", "no"};
  printout::Tree tree;
  tree.nodes = {node(0, Split::In, 0, {}, 0, codes + 1)};
  for (std::size_t c = 1; c <= codes; ++c) tree.nodes.push_back(node(0, Split::In, 0, {c}, 1, c + 1, 1 + c % 2));
  model.members = {tree};
  return model;
}

// Leaves one a code in the order of the codes have consecutive references:
// such a node keeps its first child alone, where that saves more than the
// walk's code for it; else it stays a list with a child for each code.
TEST(HeaderPlanTest, LeavesInTheOrderOfTheirCodesAreARun) {
  const KnownPlan run = planKnown(manyLeaves(70));
  EXPECT_TRUE(run.any(kRun));
  EXPECT_FALSE(run.any(kList));
  EXPECT_EQ(run.firsts, (std::vector<PlanEntry>{2}));
  ASSERT_EQ(run.named.size(), 71u);
  EXPECT_EQ(run.named[69], 70u);
  EXPECT_EQ(run.named[70], 0u);
  EXPECT_TRUE(run.chosen.empty());
  const KnownPlan list = planKnown(manyLeaves(40));
  EXPECT_FALSE(list.any(kRun)) << "80 bytes saved do not pay for the walk's code";
  EXPECT_TRUE(list.any(kList));
  EXPECT_EQ(list.chosen.size(), 41u);
  EXPECT_EQ(list.chosen[0], 2u);
  EXPECT_EQ(list.chosen[40], 0u);
}

// Level i of `levels`: x <= i (y <= 1: yes, y > 1: no), x > i the next level
// (a leaf after the last); `aboveFirst`: each y's `>` printed first.
Model pairsChain(std::size_t levels, bool aboveFirst = false) {
  Model model;
  model.attributes = {{"x", true, {}, false}, {"y", true, {}, false}};
  model.classes = {"yes", "no"};
  printout::Tree tree;
  std::vector<Node>& nodes = tree.nodes;
  nodes.push_back(node(0, Split::In, 0, {}, 0, 0));
  for (std::size_t level = 0; level < levels; ++level) {
    const double x = static_cast<double>(level);
    nodes.push_back(node(0, Split::LessEqual, x, {}, 2, nodes.size() + 3));
    const Node low = node(1, Split::LessEqual, 1, {}, 1, 0, 1);
    const Node high = node(1, Split::Greater, 1, {}, 1, 0, 2);
    nodes.push_back(aboveFirst ? high : low);
    nodes.back().end = nodes.size();
    nodes.push_back(aboveFirst ? low : high);
    nodes.back().end = nodes.size();
    nodes.push_back(node(0, Split::Greater, x, {}, 5, 0, level + 1 == levels ? 1 : 0));
  }
  // Each `x > i` ends where the tree does; the last is a leaf.
  for (Node& n : nodes) {
    if (n.end == 0) n.end = nodes.size();
  }
  nodes.back().end = nodes.size();
  model.members = {tree};
  return model;
}

// A numeric node of two leaves, the one below printed first, is a pair: it
// keeps its child below alone, the leaf above being the next; the pairs come
// first in their group, the others keep both children. Where the one above
// is printed first, or too few pairs pay for the walk's test, there are none.
TEST(HeaderPlanTest, TwoLeavesBelowFirstAreAPair) {
  const KnownPlan plan = planKnown(pairsChain(41));
  ASSERT_EQ(plan.inner, 82u);
  EXPECT_EQ(plan.pairs[kAtMost], 41u);
  EXPECT_EQ(plan.ends[kAtMost], 82u);
  EXPECT_EQ(plan.pairedThrough(kAtMost), 41u);
  ASSERT_EQ(plan.below.size(), 82u);
  ASSERT_EQ(plan.above.size(), 41u) << "the root's and the x > i nodes'";
  for (std::size_t v = 1; v <= 41; ++v) EXPECT_EQ(plan.below[v - 1], 83 + 2 * (v - 1)) << v;
  EXPECT_EQ(plan.below[41], 1u) << "the root's child below is the first pair";
  EXPECT_EQ(plan.above[0], 43u) << "the root (42)'s child above, x > 0";
  EXPECT_FALSE(planKnown(pairsChain(41, true)).anyPaired(kAtMost));
  EXPECT_FALSE(planKnown(pairsChain(19)).anyPaired(kAtMost)) << "19 bytes saved";
}

TEST(HeaderPlanTest, ASplitToleranceBecomesAThresholdOfItsOwn) {
  const double tolerance = 1e-6;
  const KnownPlan plan = planKnown(weather(tolerance));
  EXPECT_TRUE(plan.any(kBelow));
  EXPECT_FALSE(plan.any(kAtMost));
  EXPECT_FALSE(plan.tolerant);
  const double u = plan.thresholds[0];
  EXPECT_EQ(u, toleranceBound(75, tolerance));
  // v < u exactly where `v <= 75 || v - 75 < tolerance`.
  const double below = std::nextafter(u, 0);
  EXPECT_TRUE(below - 75 < tolerance);
  EXPECT_FALSE(u - 75 < tolerance);
}

TEST(HeaderPlanTest, LayoutSharesEachChildOfItsParentsWeight) {
  const Layout layout = layOut(weather());
  ASSERT_EQ(layout.nodes.size(), 6u);
  EXPECT_EQ(layout.nodes[1].share, 5.0 / 14);
  EXPECT_EQ(layout.nodes[4].share, 4.0 / 14);
  EXPECT_EQ(layout.nodes[2].share, 2.0 / 5);
  EXPECT_EQ(layout.nodes[1].next, 4u);
  EXPECT_EQ(layout.nodes[5].next, 0u) << "after the last sibling";
  EXPECT_EQ(layout.nodes[2].depth, 2u);
  EXPECT_EQ(layout.leaves.size(), 4u);
  EXPECT_EQ(layout.codes, (std::vector<PlanEntry>{1, 2, 3}));
}

// By reference: the numeric node, the root, then the leaves. Each leaf gives
// its own class alone: one part a leaf, and no table of their classes.
TEST(HeaderPlanTest, ColdTablesByReferenceAndLeavesWithoutTheirZeros) {
  const Model model = weather();
  const Layout layout = layOut(model);
  const KnownPlan known = planKnown(model);
  const ColdPlan cold = planCold(model, layout, known);
  EXPECT_EQ(cold.weights, (std::vector<double>{0, 5, 0, 2, 3, 4, 5}));
  EXPECT_EQ(cold.shares, (std::vector<double>{0, 5.0 / 14, 0, 2.0 / 5, 3.0 / 5, 4.0 / 14, 5.0 / 14}));
  EXPECT_EQ(cold.numbers, (std::vector<double>{0, 0, 0, 75, 75, 0, 0}));
  EXPECT_EQ(cold.kinds, (std::vector<PlanEntry>{0, 1, 0, 1}));
  EXPECT_EQ(cold.portions, (std::vector<double>{1, 1, 1, 1}));
  EXPECT_EQ(cold.partsPerLeaf, 1u);
  EXPECT_TRUE(cold.ownClassParts);
  // A small single tree keeps its shares: a division's code would cost more.
  EXPECT_FALSE(cold.divide);
  Model averaged = model;
  averaged.combination = printout::Combination::Mean;
  for (Node& n : averaged.members[0].nodes) {
    if (n.leaf) n.distribution = {(n.weight - 1) / n.weight, 1 / n.weight};
  }
  const ColdPlan divided = planCold(averaged, layOut(averaged), planKnown(averaged));
  EXPECT_TRUE(divided.divide) << "a model that divides anyway";
  // Read by a division, each part is a whole number over its leaf's weight
  // (2, 3, 4, 5), which the table of weights holds already: a byte a part,
  // where ratios would take two.
  EXPECT_EQ(divided.portionStore.form, NumberStore::OverOthers);
  EXPECT_EQ(divided.portionStore.numerators, (std::vector<std::size_t>{1, 1, 2, 1, 3, 1, 4, 1}));
  EXPECT_EQ(divided.portionStore.bytes, 8u);
}

// Three classes, each leaf's rows of other classes shared equally among
// them: the own class's part alone tells the rest, bit for bit.
TEST(HeaderPlanTest, ARestSharedEquallyIsHeldAsTheOwnPartAlone) {
  Model model = weather();
  model.classes = {"yes", "no", "maybe"};
  const std::vector<double> own = {0.7, 0.9, 1, 0.55};
  std::size_t l = 0;
  for (Node& n : model.members[0].nodes) {
    if (!n.leaf) continue;
    const double rest = (1 - own[l]) / 2;
    n.distribution = {rest, rest, rest};
    n.distribution[n.classCode - 1] = own[l++];
  }
  const Layout layout = layOut(model);
  const KnownPlan known = planKnown(model);
  const ColdPlan cold = planCold(model, layout, known);
  EXPECT_TRUE(cold.restShared);
  EXPECT_TRUE(cold.ownClassParts);
  EXPECT_EQ(cold.portions, own);
  EXPECT_EQ(cold.kinds, (std::vector<PlanEntry>{0, 1, 0, 1}));
  // A part one ulp off the shared rest: every part is held but the zeros of
  // the leaf of one class.
  Model uneven = model;
  Node& first = uneven.members[0].nodes[2];
  first.distribution[1] = std::nextafter(first.distribution[1], 1.0);
  const ColdPlan kept = planCold(uneven, layOut(uneven), planKnown(uneven));
  EXPECT_FALSE(kept.restShared);
  EXPECT_EQ(kept.portions.size(), 10u);
}

// An inner node of 700 rows over 70 leaves of 10: read by a division, the
// leaves' weights take a byte each in a table of their own, the inner
// nodes' two.
TEST(HeaderPlanTest, LeavesWeightsApartWhereNarrower) {
  Model model = manyLeaves(70);
  model.combination = printout::Combination::Mean;
  std::vector<Node>& nodes = model.members[0].nodes;
  for (Node& n : nodes) n.weight = 10, n.end += 1;
  nodes.insert(nodes.begin() + 1, node(0, Split::In, 0, {1}, 700, nodes.back().end));
  nodes[0].end = nodes[1].end;
  const Layout layout = layOut(model);
  const KnownPlan known = planKnown(model);
  const ColdPlan cold = planCold(model, layout, known);
  ASSERT_EQ(known.inner, 2u);
  EXPECT_TRUE(cold.divide);
  EXPECT_TRUE(cold.leafWeightsApart);
  EXPECT_EQ(cold.weightStore.numerators, (std::vector<std::size_t>{0, 0, 700})) << "none, the root, the inner node";
  EXPECT_EQ(cold.weightStore.bytes, 6u);
  EXPECT_EQ(cold.leafWeightStore.form, NumberStore::Wholes);
  EXPECT_EQ(cold.leafWeightStore.numerators, std::vector<std::size_t>(70, 10));
  EXPECT_EQ(cold.leafWeightStore.bytes, 70u);
}

}  // namespace
}  // namespace quorvane::classifier
