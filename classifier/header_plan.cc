#include "classifier/header_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "common/prefetch.h"

namespace quorvane::classifier {

using printout::Attribute;
using printout::Model;
using printout::Node;
using printout::Test;
using printout::Tree;
using printout::LinearModel;
using printout::Term;

unsigned testCode(Test test) {
  switch (test) {
    case Test::In: return 1;
    case Test::NotIn: return 2;
    case Test::LessEqual: return 3;
    case Test::Greater: return 4;
    case Test::Less: return 5;
    case Test::GreaterEqual: return 6;
    case Test::Missing: return 7;
  }
  return 0;
}

PlanEntry planEntry(std::size_t value) {
  if (value > UINT32_MAX) {
    throw std::invalid_argument("the model is too large: its header's tables would hold more than 4294967295 entries");
  }
  return static_cast<PlanEntry>(value);
}

namespace {

template <typename Codes>  // a term's vector of codes, or a node's CodeList
std::size_t addCodes(Layout& layout, const Codes& codes) {
  const std::size_t start = layout.codes.size();
  for (const std::size_t code : codes) layout.codes.push_back(planEntry(code));
  return start;
}

// Each child's share of a row whose value is missing at its parent: its
// weight over the sum of its siblings' weights (summed in order, its own
// included), or equal shares when that sum is 0.
void setShares(Layout& layout, const std::vector<Node>& nodes, std::size_t offset, std::size_t parent) {
  double sum = 0;
  std::size_t count = 0;
  for (std::size_t c = parent + 1; c < nodes[parent].end; c = nodes[c].end) {
    sum += nodes[c].weight;
    ++count;
  }
  for (std::size_t c = parent + 1; c < nodes[parent].end; c = nodes[c].end) {
    NodeRow& row = layout.nodes[offset + c];
    row.share = sum != 0 ? nodes[c].weight / sum : 1.0 / static_cast<double>(count);
    row.next = planEntry(nodes[c].end < nodes[parent].end ? offset + nodes[c].end : 0);
  }
}

// How far on a pass over the nodes asks for them: a node's children lie
// after it, its first next to it, the others past their siblings' subtrees,
// and each was a cache miss.
constexpr std::size_t kNodesAhead = 32;

void layOutMember(Layout& layout, const Model& model, std::size_t member) {
  const Tree& tree = model.members[member];
  const std::vector<Node>& nodes = tree.nodes;
  const std::size_t offset = layout.nodes.size();
  layout.roots.push_back(offset);
  for (const LinearModel& linear : tree.linearModels) {
    layout.models.push_back({&linear, member, layout.terms.size()});
    for (const Term& term : linear.terms) layout.terms.push_back({&term, addCodes(layout, term.values)});
  }
  std::vector<std::size_t> open;  // the ends of the subtrees open above a node
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i + kNodesAhead < nodes.size()) prefetch(&nodes[i + kNodesAhead].values);
    const Node& node = nodes[i];
    while (!open.empty() && open.back() <= i) open.pop_back();
    NodeRow row;
    row.node = &node;
    row.depth = planEntry(open.size());
    if (i > 0) {
      row.attribute = planEntry(node.attribute + 1);
      row.test = static_cast<std::uint8_t>(testCode(node.test));
      if (node.test == Test::In || node.test == Test::NotIn) {
        row.codes = planEntry(addCodes(layout, node.values));
        row.count = planEntry(node.values.size());
      } else if (node.test != Test::Missing) {
        row.number = node.number;
      }
    }
    if (node.leaf) {
      LeafRow leaf;
      leaf.node = &node;
      if (!node.classScores().empty()) {
        layout.scored.push_back(&node);
        leaf.scores = layout.scored.size();
      }
      layout.leaves.push_back(leaf);
    } else {
      open.push_back(node.end);
      layout.partLevels = std::max<std::size_t>(layout.partLevels, open.size());
    }
    layout.nodes.push_back(row);
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i + kNodesAhead < nodes.size()) {
      prefetch(&nodes[i + kNodesAhead].weight);
      prefetch(&nodes[i + kNodesAhead].end);
    }
    if (!nodes[i].leaf) setShares(layout, nodes, offset, i);
  }
}

// Buffers reused from node to node: planning a tree of a million nodes
// allocates nothing per node.
struct Scratch {
  std::vector<std::size_t> tested;  // testedChildren
  std::vector<std::size_t> codes;   // namedCodes
  std::vector<std::size_t> kids;    // childrenOfCodes
  std::vector<char> found;
  std::vector<char> named;
};

// The children of node i that a known value can take, into `out`: every one
// but the Missing ones.
void testedChildren(const std::vector<Node>& nodes, std::size_t i, std::vector<std::size_t>& out) {
  out.clear();
  for (std::size_t c = i + 1; c < nodes[i].end; c = nodes[c].end) {
    if (nodes[c].test != Test::Missing) out.push_back(c);
  }
}

// The step of inner node i, whose tested children are `tested`: a pair of
// complementary numeric tests with the first child among them, tests on the
// codes of one nominal attribute, or a scan.
unsigned knownStep(const Model& model, const std::vector<Node>& nodes, std::size_t i,
                   const std::vector<std::size_t>& tested) {
  if (tested.empty()) return kScan;
  const std::size_t attribute = nodes[tested[0]].attribute;
  for (const std::size_t c : tested) {
    if (nodes[c].attribute != attribute) return kScan;
  }
  if (!model.attributes[attribute].numeric) {
    for (const std::size_t c : tested) {
      if (nodes[c].test != Test::In && nodes[c].test != Test::NotIn) return kScan;
    }
    return kByCode;
  }
  if (tested.size() != 2 || tested[0] != i + 1) return kScan;
  const Node& first = nodes[tested[0]];
  const Node& second = nodes[tested[1]];
  if (first.number != second.number) return kScan;
  const auto pair = [&](Test a, Test b) { return first.test == a && second.test == b; };
  if (pair(Test::LessEqual, Test::Greater)) return kLowFirst;
  if (pair(Test::Greater, Test::LessEqual)) return kHighFirst;
  if (pair(Test::Less, Test::GreaterEqual)) return kBelowFirst;
  if (pair(Test::GreaterEqual, Test::Less)) return kAboveFirst;
  return kScan;
}

// Into scratch.kids: the child of node i (its row: offset + index) that a
// row of value code c takes, for every c from 0 to `last`, as NAME_branch
// finds it: the first child whose test holds (an In child naming c, any
// other child not naming it), else the node's child for missing values,
// else 0. Code 0 stands for every code none of the tests names. One pass
// over the children, so that a node of many children costs no more than its
// codes. With `asked` (the codes the tests name, sorted, `last` the largest)
// only code 0 and those are found, as a list needs: an attribute of
// hundreds of values costs a node of two children no more than its two.
void childrenOfCodes(const std::vector<Node>& nodes, std::size_t offset, std::size_t i, std::size_t last,
                     Scratch& scratch, const std::vector<std::size_t>* asked = nullptr) {
  std::vector<std::size_t>& kids = scratch.kids;
  std::vector<char>& found = scratch.found;
  std::vector<char>& named = scratch.named;
  const auto eachCode = [&](auto&& visit) {
    if (asked == nullptr) {
      for (std::size_t code = 0; code <= last; ++code) visit(code);
      return;
    }
    visit(std::size_t{0});
    for (const std::size_t code : *asked) visit(code);
  };
  // Every code asked for gets its kid below, and `found` and `named` are all
  // 0 between calls (each is cleared where it was set): clearing the arrays
  // of an attribute's every value at each nominal node cost more than the walk.
  kids.resize(last + 1);
  if (found.size() < last + 1) found.resize(last + 1, 0), named.resize(last + 1, 0);
  std::size_t missing = 0;
  for (std::size_t c = i + 1; c < nodes[i].end; c = nodes[c].end) {
    const Node& child = nodes[c];
    if (child.test == Test::Missing) {
      missing = offset + c;
      continue;
    }
    if (child.test == Test::In) {
      for (const std::size_t v : child.values) {
        if (v <= last && !found[v]) found[v] = 1, kids[v] = offset + c;
      }
      continue;
    }
    for (const std::size_t v : child.values) {
      if (v <= last) named[v] = 1;
    }
    eachCode([&](std::size_t code) {
      if (!found[code] && !named[code]) found[code] = 1, kids[code] = offset + c;
    });
    for (const std::size_t v : child.values) {
      if (v <= last) named[v] = 0;
    }
  }
  eachCode([&](std::size_t code) {
    if (!found[code]) kids[code] = missing;
    found[code] = 0;
  });
}

// Into scratch.codes: the codes the tests of inner node i (its tested
// children in scratch.tested) name, in order, once each.
void namedCodes(const std::vector<Node>& nodes, Scratch& scratch) {
  std::vector<std::size_t>& codes = scratch.codes;
  codes.clear();
  for (const std::size_t c : scratch.tested) {
    for (const std::size_t code : nodes[c].values) codes.push_back(code);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
}

// Whether the children of inner node i (its row: offset + i) are, in the
// order printed, the children of its codes in the order of the codes, each
// once, with none for the codes its tests do not name: of every code up to
// `values` (a table), else of the codes named (a list, scratch.codes).
bool childrenInCodeOrder(const std::vector<Node>& nodes, std::size_t offset, std::size_t i, std::size_t values,
                         Scratch& scratch) {
  const std::vector<std::size_t>& codes = scratch.codes;
  childrenOfCodes(nodes, offset, i, values != 0 ? values : codes.empty() ? 0 : codes.back(), scratch,
                  values != 0 ? nullptr : &codes);
  const std::vector<std::size_t>& kids = scratch.kids;
  if (kids[0] != 0) return false;
  std::size_t c = i + 1;
  const auto next = [&](std::size_t kid) {
    if (kid == 0) return values != 0;  // a code of a table that no test names
    if (c >= nodes[i].end || offset + c != kid) return false;
    c = nodes[c].end;
    return true;
  };
  if (values != 0) {
    for (std::size_t code = 1; code <= values; ++code) {
      if (!next(kids[code])) return false;
    }
  } else {
    for (const std::size_t code : codes) {
      if (!next(kids[code])) return false;
    }
  }
  return c == nodes[i].end;
}

}  // namespace

Layout layOut(const Model& model) {
  Layout layout;
  std::size_t nodes = 0;
  for (const Tree& tree : model.members) nodes += tree.nodes.size();
  layout.nodes.reserve(nodes);
  for (std::size_t m = 0; m < model.members.size(); ++m) layOutMember(layout, model, m);
  std::size_t values = 0;
  for (const Attribute& a : model.attributes) values += a.values.size() + 1;
  layout.largest = std::max({layout.nodes.size(), layout.codes.size(), layout.leaves.size() + 1,
                             layout.scored.size() + 1, layout.models.size() + 1, layout.terms.size() + 1,
                             model.attributes.size() + 1, model.members.size(), values, model.classes.size() + 1});
  return layout;
}

KnownPlan planKnown(const Model& model) {
  KnownPlan plan;
  // Of 48 bytes, 32-bit indices (a tree's nodes are numbered in 32 bits):
  // a tree of a million nodes holds half a million of these.
  struct Inner {
    double threshold;
    PlanEntry node, offset;      // its index in its tree, and the tree's first row
    PlanEntry first, second;     // the first two tested children (0: none)
    PlanEntry attribute;         // the first one's, read again without a walk to it
    std::uint8_t step;           // a KnownStep
    std::uint8_t fallback;       // of a run: its group (a KnownGroup) should runs not pay
    // Of a node by codes: where what the first pass found starts in
    // `found` (the codes its tests name, then its children's rows: a
    // table's of every code from 0, a list's of 0 and of those codes), and
    // how many codes. The second pass takes the nodes group by group, where
    // finding them again was a cache miss a child.
    PlanEntry codesAt = 0, codeCount = 0;
    // Of a node whose children the walk's arrays do not list, and of a run:
    // where its children's rows start in `childRows`, and how many.
    PlanEntry childrenAt = 0, childCount = 0;
    /// The layout's row of a node of its tree, by the node's index.
    std::size_t at(std::size_t index) const { return std::size_t{offset} + index; }
  };
  // Runs save a table of children each, but the walk's code for them costs
  // about 100 bytes: below that saving (counted with 2-byte references)
  // their nodes stay lists and tables.
  constexpr std::size_t kRunCode = 128;
  std::size_t runSaving = 0;
  Scratch scratch;
  std::vector<Inner> groups[kGroups][3];  // [group][0: pairs, 1: implied, 2: listed]
  std::vector<PlanEntry> found;           // of the nodes by codes, as Inner::codesAt says
  std::vector<PlanEntry> childRows;       // as Inner::childrenAt says
  std::vector<std::size_t> leafRows;
  std::size_t offset = 0;
  for (std::size_t m = 0; m < model.members.size(); ++m) {
    const Tree& tree = model.members[m];
    const std::vector<Node>& nodes = tree.nodes;
    std::size_t before = 0;  // the linear models are numbered across the members, as NAME_models
    for (std::size_t e = 0; e < m; ++e) before += model.members[e].linearModels.size();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      // The test and the end that lead to the next child, and the codes of
      // nodes half as far on, whose nodes the step before brought in.
      if (i + kNodesAhead < nodes.size()) {
        prefetch(&nodes[i + kNodesAhead].test);
        prefetch(&nodes[i + kNodesAhead].end);
        const auto& codes = nodes[i + kNodesAhead / 2].values;
        if (!codes.empty()) prefetch(codes.begin());
      }
      const Node& node = nodes[i];
      if (node.leaf) {
        leafRows.push_back(offset + i);
        if (model.predictsNumber) {
          plan.outcomes.push_back(node.linearModel != 0 ? 0.0 : node.value);
          plan.linked.push_back(planEntry(node.linearModel != 0 ? before + node.linearModel : 0));
        } else {
          plan.answers.push_back(planEntry(node.classCode));
        }
        continue;
      }
      testedChildren(nodes, i, scratch.tested);
      const std::vector<std::size_t>& tested = scratch.tested;
      Inner row{0,
                planEntry(i),
                planEntry(offset),
                planEntry(tested.empty() ? 0 : tested[0]),
                planEntry(tested.size() < 2 ? 0 : tested[1]),
                planEntry(tested.empty() ? 0 : std::size_t{nodes[tested[0]].attribute}),
                static_cast<std::uint8_t>(knownStep(model, nodes, i, tested)),
                static_cast<std::uint8_t>(kTests),
                0,
                0,
                0,
                0};
      KnownGroup group = kTests;
      bool implied = false;
      bool paired = false;
      if (row.step == kByCode) {
        // A table of every code where it is at most twice as long as the
        // list of the codes the tests name.
        namedCodes(nodes, scratch);
        const std::size_t values = model.attributes[nodes[row.first].attribute].values.size();
        group = values + 1 <= 2 * (scratch.codes.size() + 1) ? kTable : kList;
        implied = childrenInCodeOrder(nodes, offset, i, group == kTable ? values : 0, scratch);
        row.codesAt = planEntry(found.size());
        row.codeCount = planEntry(scratch.codes.size());
        for (const std::size_t code : scratch.codes) found.push_back(planEntry(code));
        if (group == kTable) {
          for (std::size_t code = 0; code <= values; ++code) found.push_back(planEntry(scratch.kids[code]));
        } else {
          found.push_back(planEntry(scratch.kids[0]));
          for (const std::size_t code : scratch.codes) found.push_back(planEntry(scratch.kids[code]));
        }
        // A list or a table whose children are leaves in the order of the
        // codes is a run.
        if (implied) {
          bool leaves = true;
          for (std::size_t c = i + 1; c < node.end; c = nodes[c].end) leaves = leaves && nodes[c].leaf;
          if (leaves) {
            row.fallback = static_cast<std::uint8_t>(group);
            runSaving += group == kList ? 2 * scratch.codes.size() : 2 * values + 1 - scratch.codes.size();
            group = kRun;
          }
        }
      } else if (row.step != kScan) {
        row.threshold = nodes[row.first].number;
        group = row.step == kLowFirst || row.step == kHighFirst ? kAtMost : kBelow;
        std::size_t children = 0;
        for (std::size_t c = i + 1; c < node.end; c = nodes[c].end) ++children;
        implied = children == 2;
        paired = implied && nodes[row.first].leaf && nodes[row.second].leaf &&
                 (row.step == kLowFirst || row.step == kBelowFirst);
        if (group == kAtMost && tree.splitTolerance > 0) {
          // `<= t` widened by the tolerance is `< u`.
          const double bound = toleranceBound(row.threshold, tree.splitTolerance);
          if (bound != 0) {
            row.threshold = bound;
            group = kBelow;
          } else {
            plan.tolerant = true;
          }
        }
      }
      const std::size_t part = paired ? 0 : implied ? 1 : 2;
      if (part == 2 || group == kRun) {
        row.childrenAt = planEntry(childRows.size());
        for (std::size_t c = i + 1; c < node.end; c = nodes[c].end) childRows.push_back(planEntry(offset + c));
        row.childCount = planEntry(childRows.size() - row.childrenAt);
      }
      groups[group][part].push_back(std::move(row));
    }
    offset += nodes.size();
  }
  // Nodes that go back to a group go in the order of the nodes.
  const auto before = [](const Inner& a, const Inner& b) { return a.at(a.node) < b.at(b.node); };
  if (runSaving < kRunCode) {
    for (const Inner& row : groups[kRun][1]) {
      std::vector<Inner>& group = groups[row.fallback][1];
      group.insert(std::upper_bound(group.begin(), group.end(), row, before), row);
    }
    groups[kRun][1].clear();
  }
  // A pair saves a reference, 1 or 2 bytes, but the walk's test for pairs
  // costs about 40: below that their nodes keep both children.
  constexpr std::size_t kPairCode = 40;
  const std::size_t pairCount = groups[kBelow][0].size() + groups[kAtMost][0].size();
  if (pairCount * widthOf(offset) < kPairCode) {
    for (const KnownGroup g : {kBelow, kAtMost}) {
      for (const Inner& row : groups[g][0]) {
        std::vector<Inner>& implied = groups[g][1];
        implied.insert(std::upper_bound(implied.begin(), implied.end(), row, before), row);
      }
      groups[g][0].clear();
    }
  }
  plan.refs.assign(offset, 0);
  plan.rows.reserve(offset);
  for (std::size_t g = 0; g < kGroups; ++g) {
    for (const Inner& row : groups[g][0]) plan.rows.push_back(planEntry(row.at(row.node)));
    plan.pairs[g] = plan.rows.size();
    for (const Inner& row : groups[g][1]) plan.rows.push_back(planEntry(row.at(row.node)));
    plan.implied[g] = plan.rows.size();
    for (const Inner& row : groups[g][2]) plan.rows.push_back(planEntry(row.at(row.node)));
    plan.ends[g] = plan.rows.size();
  }
  plan.inner = plan.rows.size();
  plan.rows.insert(plan.rows.end(), leafRows.begin(), leafRows.end());
  for (std::size_t r = 0; r < plan.rows.size(); ++r) plan.refs[plan.rows[r]] = planEntry(r + 1);
  // A child of the layout's numbering (0: none) as a reference.
  const auto ref = [&](std::size_t layoutRow) { return layoutRow == 0 ? 0 : plan.refs[layoutRow]; };
  for (std::size_t g = 0; g < kGroups; ++g) {
    for (std::size_t part = 0; part < 3; ++part) {
      for (const Inner& row : groups[g][part]) {
        plan.tested.push_back(planEntry(row.attribute));
        const PlanEntry* kin = childRows.data() + row.childrenAt;  // in the order printed
        if (part == 2) {
          plan.families.push_back(planEntry(plan.family.size()));
          for (std::size_t j = 0; j < row.childCount; ++j) plan.family.push_back(ref(kin[j]));
        }
        if (g == kBelow || g == kAtMost) {
          // The child of `<=` (or `<`), then the other.
          const bool lowFirst = row.step == kLowFirst || row.step == kBelowFirst;
          plan.below.push_back(ref(row.at(lowFirst ? row.first : row.second)));
          const std::size_t above = ref(row.at(lowFirst ? row.second : row.first));
          if (part != 0) {
            plan.above.push_back(planEntry(above));
          } else if (above != plan.below.back() + 1) {
            throw std::logic_error("a pair of leaves out of order");
          }
          plan.orders.push_back(lowFirst ? 1 : 0);
          plan.thresholds.push_back(row.threshold);
        } else if (g == kTable) {
          const std::size_t values = model.attributes[row.attribute].values.size();
          const PlanEntry* kids = found.data() + row.codesAt + row.codeCount;
          plan.links.push_back(planEntry(plan.kids.size()));
          plan.kids.push_back(planEntry(values));
          for (std::size_t code = 0; code <= values; ++code) plan.kids.push_back(ref(kids[code]));
        } else if (g == kRun) {
          const PlanEntry* codes = found.data() + row.codesAt;
          plan.links.push_back(planEntry(plan.named.size()));
          plan.named.insert(plan.named.end(), codes, codes + row.codeCount);
          plan.named.push_back(0);
          plan.firsts.push_back(ref(row.at(row.node) + 1));
          // Sibling leaves have consecutive references.
          for (std::size_t j = 0; j < row.childCount; ++j) {
            if (ref(kin[j]) != plan.firsts.back() + j) throw std::logic_error("a run of children out of order");
          }
        } else if (g == kList) {
          const PlanEntry* codes = found.data() + row.codesAt;
          const PlanEntry* kids = codes + row.codeCount;  // code 0's, then the codes'
          plan.links.push_back(planEntry(plan.named.size()));
          for (std::size_t j = 0; j < row.codeCount; ++j) {
            plan.named.push_back(codes[j]);
            plan.chosen.push_back(ref(kids[j + 1]));
          }
          plan.named.push_back(0);
          plan.chosen.push_back(ref(kids[0]));
        }
      }
    }
  }
  plan.families.push_back(planEntry(plan.family.size()));
  return plan;
}


double toleranceBound(double t, double tolerance) {
  const auto far = [&](double v) { return v > t && v - t >= tolerance; };
  double u = t + tolerance;
  if (!std::isfinite(u)) return 0;
  if (!(u > t)) u = std::nextafter(t, HUGE_VAL);
  for (int step = 0; step < 4096; ++step) {
    if (!far(u)) {
      u = std::nextafter(u, HUGE_VAL);
    } else if (far(std::nextafter(u, -HUGE_VAL))) {
      u = std::nextafter(u, -HUGE_VAL);
    } else {
      return std::isfinite(u) ? u : 0;
    }
  }
  return 0;
}


namespace {

// The leaves' parts as whole numbers over each leaf's own weight, as the
// header reads that weight (a count over the leaf's total): where every
// part reads back so, exactly; else a store of no use (the most bytes).
NumberStore partsOverLeafWeights(const ColdPlan& plan, const KnownPlan& known) {
  NumberStore store;
  store.form = NumberStore::OverOthers;
  store.bytes = static_cast<std::size_t>(-1);
  std::size_t largest = 0;
  for (std::size_t l = 0; l + 1 < plan.starts.size(); ++l) {
    const double weight = plan.weights[known.inner + 1 + l];
    for (std::size_t e = plan.starts[l]; e < plan.starts[l + 1]; ++e) {
      const double x = plan.portions[e];
      if (!(weight > 0) || !(x >= 0) || x * weight > 65535) return store;
      const auto k = static_cast<std::size_t>(std::llround(x * weight));
      if (static_cast<double>(k) / weight != x) return store;
      store.numerators.push_back(k);
      largest = std::max(largest, k);
    }
  }
  store.bytes = widthOf(largest) * store.numerators.size();
  return store;
}

// The leaves' nodes lie apart among the inner ones, and each distribution
// apart from its node: a loop over the leaves at leaf l asks for the node
// of a leaf kLeafAhead on, and the distribution of one half as far on,
// whose node the step before brought in. (Always inlined: see prefetch.)
constexpr std::size_t kLeafAhead = 8;
[[gnu::always_inline]] inline void fetchLeafAhead(const std::vector<LeafRow>& leaves, std::size_t l) {
  if (l + kLeafAhead < leaves.size()) prefetch(&leaves[l + kLeafAhead].node->distribution);
  if (l + kLeafAhead / 2 < leaves.size()) {
    const auto& d = leaves[l + kLeafAhead / 2].node->distribution;
    if (!d.empty()) prefetch(&d[0]);
  }
}

// The leaves' distributions, leaf after leaf, into plan's parts (kinds,
// portions, starts): only the classes each gives more than 0. With more than
// two classes, `own` gets each leaf's part of its own class, and the result
// tells whether every leaf gives each other class (1 - that part) /
// (classes - 1), bit for bit, as a reader shares the rows of the classes a
// leaf does not name: its own part alone then tells the rest. One pass, as
// the leaves' nodes and distributions are each a cache miss.
bool takeParts(const Model& model, const Layout& layout, ColdPlan& plan, std::vector<double>& own) {
  const std::size_t classes = model.classes.size();
  bool shared = classes > 2 && !layout.leaves.empty();
  const double others = static_cast<double>(classes - 1);
  if (shared) own.reserve(layout.leaves.size());
  plan.starts.reserve(layout.leaves.size() + 1);
  for (std::size_t l = 0; l < layout.leaves.size(); ++l) {
    fetchLeafAhead(layout.leaves, l);
    const Node& leaf = *layout.leaves[l].node;
    const auto& d = leaf.distribution;
    plan.starts.push_back(planEntry(plan.kinds.size()));
    // Most leaves give most classes nothing.
    for (std::size_t k = 0; k < d.size(); ++k) {
      if (d[k] == 0 && !std::signbit(d[k])) continue;
      plan.kinds.push_back(planEntry(k));
      plan.portions.push_back(d[k]);
    }
    if (!shared) continue;
    const std::size_t code = leaf.classCode;
    shared = code != 0 && d.size() == classes;
    if (!shared) continue;
    const double rest = (1 - d[code - 1]) / others;
    for (std::size_t k = 0; shared && k < classes; ++k) {
      shared = k + 1 == code || (d[k] == rest && std::signbit(d[k]) == std::signbit(rest));
    }
    own.push_back(d[code - 1]);
  }
  plan.starts.push_back(planEntry(plan.kinds.size()));
  return shared;
}

// The forms of the parts of `plan` and what they take: as a division reads
// them, as they are, and the tables of their classes and starts; with
// whether each leaf has as many parts, and one, of its own class.
struct PartsCost {
  NumberStore divided;
  NumberStore plain;
  std::size_t tables = 0;
  std::size_t partsPerLeaf = 0;
  bool ownClassParts = false;
};

PartsCost costOfParts(const ColdPlan& plan, const KnownPlan& known, std::size_t leaves) {
  PartsCost cost;
  // Where every leaf has as many parts, no table of where they start; where
  // each has one, for its own class, no table of their classes either.
  if (leaves != 0 && !plan.starts.empty() && plan.kinds.size() % leaves == 0) {
    cost.partsPerLeaf = plan.kinds.size() / leaves;
    for (std::size_t l = 0; l < leaves; ++l) {
      if (plan.starts[l] != l * cost.partsPerLeaf) cost.partsPerLeaf = 0;
    }
  }
  cost.ownClassParts = cost.partsPerLeaf == 1;
  for (std::size_t l = 0; cost.ownClassParts && l < plan.kinds.size(); ++l) {
    cost.ownClassParts = plan.kinds[l] + 1 == known.answers[l];
  }
  cost.divided = storeNumbers(plan.portions, true, false);
  if (!plan.starts.empty()) {
    NumberStore over = partsOverLeafWeights(plan, known);
    if (over.bytes < cost.divided.bytes) cost.divided = std::move(over);
  }
  cost.plain = storeNumbers(plan.portions, false, false);
  if (!cost.ownClassParts) cost.tables += plan.kinds.size();
  if (cost.partsPerLeaf == 0 && !plan.starts.empty()) cost.tables += plan.starts.size() * widthOf(plan.starts.back());
  return cost;
}

}  // namespace

ColdPlan planCold(const Model& model, const Layout& layout, const KnownPlan& known) {
  ColdPlan plan;
  const std::size_t refs = known.rows.size() + 1;
  plan.numbers.assign(refs, 0);
  plan.weights.assign(refs, 0);
  plan.shares.assign(refs, 0);
  // Node by node, each to its reference: taken by reference, the inner
  // nodes go group by group, and every row and node was a cache miss.
  for (std::size_t r = 0; r < layout.nodes.size(); ++r) {
    if (r + kNodesAhead < layout.nodes.size()) prefetch(&layout.nodes[r + kNodesAhead].node->weight);
    const NodeRow& node = layout.nodes[r];
    const std::size_t v = known.refs[r];
    plan.numbers[v] = node.number;
    plan.weights[v] = node.depth == 0 ? 0.0 : node.node->weight;
    plan.shares[v] = node.share;
  }
  NumberStore weights = storeNumbers(plan.weights, true, true);
  NumberStore shares = storeNumbers(plan.shares, false, true);
  std::vector<double> ownParts;  // per leaf, where the rest is shared equally
  const bool restShared = !model.predictsNumber && takeParts(model, layout, plan, ownParts);
  PartsCost parts = costOfParts(plan, known, layout.leaves.size());
  const bool dividesAnyway = model.combination == printout::Combination::Mean ||
                             (model.combination == printout::Combination::Vote && model.members.size() > 1);
  // The bytes of the weights or shares and the parts, read by a division or not.
  const auto bytesOf = [&](const PartsCost& p, bool divide) {
    return (divide ? weights.bytes + p.divided.bytes : shares.bytes + p.plain.bytes) + p.tables;
  };
  // Division costs about 1.6 KB of code on a Cortex-M0+.
  constexpr std::size_t kDivisionCode = 1024;
  const auto divides = [&](const PartsCost& p) {
    const std::size_t kept = bytesOf(p, false);
    const std::size_t dividing = bytesOf(p, true);
    return dividesAnyway || (dividing < kept && kept - dividing >= kDivisionCode);
  };
  plan.divide = divides(parts);
  if (restShared && !std::all_of(plan.portions.begin(), plan.portions.end(), [](double x) { return x == 1; })) {
    // A part a leaf, its own class's: the rest is a division at run time,
    // which a header that divides already has.
    ColdPlan general;
    std::swap(general.portions, plan.portions);
    std::swap(general.kinds, plan.kinds);
    std::swap(general.starts, plan.starts);
    const std::size_t leaves = layout.leaves.size();
    plan.starts.reserve(leaves + 1);
    plan.kinds.reserve(leaves);
    plan.portions.reserve(leaves);
    for (std::size_t l = 0; l < leaves; ++l) {
      plan.starts.push_back(planEntry(l));
      plan.kinds.push_back(planEntry(known.answers[l] - 1));  // the leaf's class code - 1
      plan.portions.push_back(ownParts[l]);
    }
    plan.starts.push_back(planEntry(leaves));
    PartsCost shared = costOfParts(plan, known, layout.leaves.size());
    // Over a power of two the rest is a product: no division.
    const std::size_t others = model.classes.size() - 1;
    const bool halving = (others & (others - 1)) == 0;
    const auto code = [&](bool divide) { return divide && !dividesAnyway ? kDivisionCode : 0; };
    const bool sharedDivides = halving ? divides(shared)
                                       : dividesAnyway || bytesOf(shared, true) < bytesOf(shared, false);
    const std::size_t sharedBytes = bytesOf(shared, sharedDivides) + code(sharedDivides || !halving);
    if (sharedBytes < bytesOf(parts, plan.divide) + code(plan.divide)) {
      plan.restShared = true;
      plan.divide = sharedDivides;
      parts = std::move(shared);
    } else {
      std::swap(general.portions, plan.portions);
      std::swap(general.kinds, plan.kinds);
      std::swap(general.starts, plan.starts);
    }
  }
  plan.partsPerLeaf = parts.partsPerLeaf;
  plan.ownClassParts = parts.ownClassParts;
  const std::size_t weightBytes = weights.bytes;
  // Moved, not copied: each is a table as long as the model's nodes or parts.
  plan.weightStore = plan.divide ? std::move(weights) : std::move(shares);
  plan.portionStore = plan.divide ? std::move(parts.divided) : std::move(parts.plain);
  if (plan.divide && known.inner > 0 && known.inner + 1 < plan.weights.size()) {
    // A leaf weighs its own rows, an inner node all of its subtree's: the
    // leaves' weights often fit a narrower type.
    constexpr std::size_t kApartCode = 48;
    const std::size_t innerCount = known.inner + 1;
    NumberStore inner = storeNumbers(plan.weights.data(), innerCount, true, true);
    NumberStore leaves = storeNumbers(plan.weights.data() + innerCount, plan.weights.size() - innerCount, true, false);
    const bool readAlone = leaves.form != NumberStore::Ratios;  // the denominators' table is the inner nodes'
    if (readAlone && inner.bytes + leaves.bytes + kApartCode < weightBytes) {
      plan.leafWeightsApart = true;
      plan.weightStore = std::move(inner);
      plan.leafWeightStore = std::move(leaves);
    }
  }
  return plan;
}

}  // namespace quorvane::classifier
