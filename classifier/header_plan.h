#ifndef QUORVANE_CLASSIFIER_HEADER_PLAN_H
#define QUORVANE_CLASSIFIER_HEADER_PLAN_H

// What a header holds, computed from the model as plain data before any text
// is written: the nodes' rows, their references and groups, and the arrays
// of the walk with every value known.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "classifier/number_tables.h"
#include "printout/model.h"

namespace quorvane::classifier {

/// An entry of the plan's tables that holds a reference, a code, an offset
/// or a count: 32 bits, half the room of a std::size_t on a model of a
/// million nodes.
using PlanEntry = std::uint32_t;

/// `value` as a PlanEntry; throws std::invalid_argument when it does not fit
/// (a model whose tables would hold more than 4294967295 entries).
PlanEntry planEntry(std::size_t value);

/// A node's row of the layout, in the order of the members' nodes: 48 bytes
/// (a million of them are written on a tree of a million nodes); its member
/// is Layout::memberOf its row.
struct NodeRow {
  double number = 0;         ///< of a numeric test
  double share = 0;          ///< of its parent's row where the parent's value is missing
  PlanEntry next = 0;        ///< the next sibling's row; 0 after the last
  PlanEntry codes = 0;       ///< of a test on codes: where they start in Layout::codes
  PlanEntry count = 0;       ///< and how many
  PlanEntry attribute = 0;   ///< 1 + the attribute tested; 0 for a root
  PlanEntry depth = 0;       ///< 0 for a root
  std::uint8_t test = 0;     ///< testCode of its test; 0 for a root
  const printout::Node* node = nullptr;
};

/// The test's number in the header's tables (0 is the root's).
unsigned testCode(printout::Test test);

/// A leaf's row, in the order of the nodes.
struct LeafRow {
  const printout::Node* node = nullptr;
  std::size_t scores = 0;  // 1 + its row of the scores table; 0: none
};

/// A term of a linear model, and where its indicator's codes start.
struct TermRow {
  const printout::Term* term = nullptr;
  std::size_t codes = 0;
};

/// A linear model, its member, and where its terms start.
struct ModelRow {
  const printout::LinearModel* model = nullptr;
  std::size_t member = 0;
  std::size_t terms = 0;
};

/// Every member's nodes one after another, and what their rows point into:
/// the codes of the tests and indicators, leaves, linear models and terms.
struct Layout {
  std::vector<NodeRow> nodes;
  std::vector<std::size_t> roots;
  std::vector<PlanEntry> codes;
  std::vector<LeafRow> leaves;
  std::vector<const printout::Node*> scored;  // the leaves with class scores
  std::vector<ModelRow> models;
  std::vector<TermRow> terms;
  std::size_t largest = 0;  // the largest index or count the tables hold
  std::size_t partLevels = 1;  // the deepest inner node's depth, plus 1
  /// The member whose nodes hold row `row` of `nodes`.
  std::size_t memberOf(std::size_t row) const {
    return static_cast<std::size_t>(std::upper_bound(roots.begin(), roots.end(), row) - roots.begin()) - 1;
  }
};

/// The layout of `model`, which checkModel (printout/model_check.h) accepts.
Layout layOut(const printout::Model& model);

/// How an inner node picks its child when the value it tests is known: the
// node's pair of numeric tests, or its tests on codes, or none of those.
enum KnownStep : unsigned {
  kLowFirst = 1,      // `<= t` then `> t`
  kHighFirst = 2,     // `> t` then `<= t`
  kBelowFirst = 3,    // `< t` then `>= t`
  kAboveFirst = 4,    // `>= t` then `< t`
  kByCode = 5,        // the child from a table by the value's code
  kScan = 6,          // any other node: the tests one after another
  kByList = 7,        // the child of the value's code from a list of the codes its tests name
};

// Nodes go by references in the header: 0 none; 1..inner the inner nodes,
// one group after another by how the walk steps them (`< t`, `<= t`, by a
// table of codes, by a list of codes, a scan), so that a reference tells
// its step; then the leaves, in the order of the nodes. A walk reads only
// the arrays of inner nodes, and a leaf costs nothing until it is reached.
// In each group the nodes whose children the walk's own arrays list in
// their printed order come first (a numeric node of two children, codes
// each with a child of its own in the order of the codes): only the others
// have a list of their children in a table of their own. Of those, a
// numeric node whose children are two leaves, the one below the threshold
// printed first, comes first of all: sibling leaves have consecutive
// references, so it keeps the child below alone (a pair).
/// A run is a list whose children are leaves, one a code in the order of the
/// codes: consecutive references, so that the child of the j-th code is the
/// first child's reference plus j, with no table of children.
enum KnownGroup : std::size_t { kBelow, kAtMost, kTable, kList, kRun, kTests, kGroups };

/// The nodes by reference and the arrays of the walk with every value known.
struct KnownPlan {
  std::vector<PlanEntry> refs;        // per node of the layout: its reference
  std::vector<PlanEntry> rows;        // per reference - 1: its node of the layout
  std::size_t inner = 0;              // the number of inner nodes
  std::size_t ends[kGroups] = {};     // the last reference of each group
  std::size_t implied[kGroups] = {};  // and of the nodes in it whose children the walk's arrays list
  std::size_t pairs[kGroups] = {};    // and of the first of those, numeric nodes of two leaves, consecutive, below first
  std::vector<PlanEntry> tested;      // per inner node: the attribute (written as where it lies in the row)
  std::vector<double> thresholds;     // per numeric step
  std::vector<PlanEntry> below;       // per numeric step: the child where the value is below the threshold
  std::vector<PlanEntry> above;       // and the other, for the steps outside the pairs (a pair's: below + 1)
  std::vector<PlanEntry> orders;      // per numeric step: 1 where the child below is printed first
  std::vector<PlanEntry> links;       // per step by a table or list: where its codes' children start
  std::vector<PlanEntry> kids;        // per table step: the number of codes, then the child of each (0: other codes), 0: none
  std::vector<PlanEntry> named;       // per list step: the codes its tests name, then 0
  std::vector<PlanEntry> chosen;      // and the child of each, then the child of every other code
  std::vector<PlanEntry> firsts;      // per run step: its first child (its codes in `named` too)
  std::vector<PlanEntry> families;    // per other inner node: where its children start in `family`, then the end
  std::vector<PlanEntry> family;      // their children, in the order printed
  std::vector<PlanEntry> answers;     // per leaf of a tree of classes: its class (0: none)
  std::vector<double> outcomes;       // per leaf of a tree of numbers: its number
  std::vector<PlanEntry> linked;      // and 1 + its linear model (0: none)
  bool tolerant = false;  // a `<= t` step whose split tolerance stays a subtraction
  /// The first reference of group g; any: whether it has a node; anyImplied,
  /// anyListed: whether it has one whose children the walk's arrays list, or not.
  std::size_t start(std::size_t g) const { return g == 0 ? 1 : ends[g - 1] + 1; }
  bool any(KnownGroup g) const { return ends[g] >= start(g); }
  bool anyImplied(KnownGroup g) const { return implied[g] >= start(g); }
  bool anyListed(KnownGroup g) const { return ends[g] > implied[g]; }
  /// Whether group g has a pair and a node outside the pairs; how many pairs
  /// there are in groups 0..g (the child above of node v of g, outside the
  /// pairs, is above[v - 1 - pairedThrough(g)]).
  bool anyPaired(KnownGroup g) const { return pairs[g] >= start(g); }
  bool anyUnpaired(KnownGroup g) const { return ends[g] > pairs[g]; }
  std::size_t pairedThrough(std::size_t g) const {
    std::size_t count = 0;
    for (std::size_t e = 0; e <= g; ++e) count += pairs[e] + 1 - start(e);
    return count;
  }
  /// The number of numeric inner nodes: references 1..numeric().
  std::size_t numeric() const { return ends[kAtMost]; }
  // Where the children of the listed nodes of group g start in `families`:
  // at reference - this.
  std::size_t familyOffset(std::size_t g) const {
    std::size_t before = 0;
    for (std::size_t e = 0; e < g; ++e) before += ends[e] - implied[e];
    return implied[g] + 1 - before;
  }
};

/// The references, groups and hot arrays of `model` (which checkModel
/// accepts), its nodes numbered as layOut numbers them.
KnownPlan planKnown(const printout::Model& model);

/// What only a row with a missing value reads, as the full entry points read
/// it: per reference (0 first, for no node) the numbers of the scanned tests,
/// the nodes' weights and their shares of the parent's row; the leaves'
/// distributions without their zeros; and how each table of numbers is held.
struct ColdPlan {
  std::vector<double> numbers;  ///< per reference: a numeric test's number (0 else)
  std::vector<double> weights;  ///< per reference: the node's weight (0 for a root)
  std::vector<double> shares;   ///< per reference: its share of its parent's row
  /// Weights read by a division (each share their quotient at run time) in
  /// place of the shares: where that saves more than the division's code, or
  /// where the model divides anyway.
  bool divide = false;
  NumberStore weightStore;       ///< of `weights` where `divide`, else of `shares`
  /// Where `divide`: the leaves' weights in a table of their own
  /// (leafWeightStore), narrower than the inner nodes' (weightStore then of
  /// references 0..inner alone), where that saves more than the code that
  /// tells the two apart.
  bool leafWeightsApart = false;
  NumberStore leafWeightStore;
  std::vector<double> portions;  ///< the parts of the leaves' distributions, leaf after leaf
  std::vector<PlanEntry> kinds;     ///< the class (0..) of each part
  std::vector<PlanEntry> starts;    ///< per leaf, and one after the last: where its parts start
  NumberStore portionStore;
  std::size_t partsPerLeaf = 0;  ///< every leaf's number of parts where they have as many; 0: not
  bool ownClassParts = false;    ///< one part a leaf, for the leaf's own class
  /// With ownClassParts: each other class gets (1 - that part) / (classes - 1)
  /// in place of nothing, as a reader shares a leaf's rows of classes it
  /// does not name.
  bool restShared = false;
};

/// The cold tables of `model`, laid out as `layout` and `known` give it.
ColdPlan planCold(const printout::Model& model, const Layout& layout, const KnownPlan& known);

/// The least double u above t for which u - t (rounded) is not below
/// `tolerance`: a value v has `v <= t || v - t < tolerance` exactly when
/// v < u. 0 when no such u is found near t + tolerance.
double toleranceBound(double t, double tolerance);

}  // namespace quorvane::classifier

#endif
