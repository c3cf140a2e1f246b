// CART-style and best-first trees: a title, a blank line, the tree (a tree of
// one leaf follows the title directly), then the totals. Every test is one of
// a pair of lines at one level:
//
//   petallength < 2.45: Iris-setosa(50.0/0.0)
//   petallength >= 2.45
//   |  vacation=(generous)|(average): good(3.23/0.0)
//   |  vacation!=(generous)|(average): null
//
// A leaf `: CLASS(M/R)` counts M rows of its class and R of all the others;
// `: null` is a leaf of no class. Names may hold spaces, `<`, `=`, parentheses
// and `|`, so the two lines of a pair are read together: the attribute is
// what both print before their operators, and the value set is what both
// print after them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "printout/readers.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kLevelMarker = "|  ";
constexpr std::string_view kLeafMark = ": ";
constexpr std::string_view kNullLeaf = "null";
constexpr std::string_view kLeafTotal = "Number of Leaf Nodes: ";
constexpr std::string_view kSizeTotal = "Size of the Tree: ";

// Where each node stands: node 0 is the root and node k + 1 the tree's line
// k; a node's children in order, and its end in pre-order.
struct Shape {
  std::vector<std::vector<std::size_t>> children;
  std::vector<std::size_t> end;
};

Shape shapeOf(const std::vector<TreeLine>& treeLines) {
  const std::size_t count = treeLines.size() + 1;
  Shape shape;
  shape.children.resize(count);
  shape.end.assign(count, count);
  std::vector<std::size_t> open{0};  // open[L]: the node whose children stand at level L
  for (std::size_t k = 0; k < treeLines.size(); ++k) {
    const std::size_t node = k + 1;
    while (open.size() > treeLines[k].level + 1) {
      shape.end[open.back()] = node;
      open.pop_back();
    }
    shape.children[open.back()].push_back(node);
    open.push_back(node);
  }
  return shape;
}

// What one line of a pair prints after its operator, cut into the condition
// (the number or the value set) and, for a leaf, the leaf's text.
struct Branch {
  std::string_view condition;
  std::string_view leaf;
};

// `NUM` or, for a leaf, `NUM: LEAF`: a number holds no ": ".
Branch splitNumberBranch(const Lines& lines, const TreeLine& line, std::string_view rest, bool leaf) {
  const std::size_t mark = rest.find(kLeafMark);
  if (leaf && mark == std::string_view::npos) {
    failAt(lines, line.index, rest.substr(rest.size()),
           "expected `: CLASS(M/R)` or a branch below: the tree is cut short after " + quoted(line.text));
  }
  if (!leaf && mark != std::string_view::npos) {
    failAt(lines, line.index, rest.substr(mark), "a leaf with branches below it");
  }
  if (!leaf) return {rest, {}};
  return {rest.substr(0, mark), rest.substr(mark + kLeafMark.size())};
}

// Both lines print the same value set; a leaf's line goes on with `: LEAF`.
std::pair<Branch, Branch> splitSetBranches(const Lines& lines, const TreeLine& first, std::string_view firstRest,
                                           bool firstLeaf, const TreeLine& second, std::string_view secondRest,
                                           bool secondLeaf) {
  const auto leafAfter = [&](const TreeLine& line, std::string_view rest, std::string_view set) -> Branch {
    if (!startsWith(rest, set) || !startsWith(rest.substr(set.size()), kLeafMark)) {
      failAt(lines, line.index, rest,
             "expected the value set " + quoted(set) + " of the pair's other line, then `: CLASS(M/R)`");
    }
    return {rest.substr(0, set.size()), rest.substr(set.size() + kLeafMark.size())};
  };
  if (!firstLeaf && !secondLeaf) {
    if (firstRest != secondRest) {
      failAt(lines, second.index, secondRest,
             "the value set differs from the one of line " + std::to_string(first.index + 1));
    }
    return {{firstRest, {}}, {secondRest, {}}};
  }
  if (!secondLeaf) return {leafAfter(first, firstRest, secondRest), {secondRest, {}}};
  if (!firstLeaf) return {{firstRest, {}}, leafAfter(second, secondRest, firstRest)};
  // Both are leaves: the set ends at a `): ` that both lines hold after the
  // same text. More than one such place cannot be told apart.
  std::optional<std::size_t> end;
  for (std::size_t p = 1; p < firstRest.size() && p < secondRest.size(); ++p) {
    if (firstRest[p - 1] != secondRest[p - 1]) break;
    if (firstRest[p - 1] == ')' && firstRest.substr(p, 2) == kLeafMark && secondRest.substr(p, 2) == kLeafMark) {
      if (end) {
        failAt(lines, second.index, secondRest.substr(p),
               "the value set cannot be told from the class: both lines hold `): ` twice after the same text");
      }
      end = p;
    }
  }
  if (!end) {
    failAt(lines, second.index, secondRest,
           "expected the value set of line " + std::to_string(first.index + 1) + ", then `: CLASS(M/R)`");
  }
  return {{firstRest.substr(0, *end), firstRest.substr(*end + kLeafMark.size())},
          {secondRest.substr(0, *end), secondRest.substr(*end + kLeafMark.size())}};
}

// `(V1)|(V2)|...`: the values are what stands between `(` and `)`, the parts
// joined by `|`.
std::vector<std::string_view> setValues(const Lines& lines, const TreeLine& line, std::string_view set) {
  if (set.size() < 2 || set.front() != '(' || set.back() != ')') {
    failAt(lines, line.index, set, "expected a value set `(V1)|(V2)...`, found " + quoted(set));
  }
  constexpr std::string_view kJoin = ")|(";
  std::vector<std::string_view> values;
  std::unordered_set<std::string_view> seen;
  std::string_view inner = set.substr(1, set.size() - 2);
  for (;;) {
    const std::size_t join = inner.find(kJoin);
    const std::string_view value = inner.substr(0, join);
    if (!seen.insert(value).second) {
      failAt(lines, line.index, value, "the value " + quoted(value) + " is in the set twice");
    }
    values.push_back(value);
    if (join == std::string_view::npos) break;
    inner.remove_prefix(join + kJoin.size());
  }
  return values;
}

// What a leaf says: its class (empty for `null`) and its counts.
struct Leaf {
  std::size_t line = 0;  // index into the lines
  std::string_view className;
  bool hasClass = false;
  double mine = 0;    // M: the weight of its class
  double others = 0;  // R: the weight of every other class
};

// `CLASS(M/R)` or `null`.
Leaf readLeaf(const Lines& lines, std::size_t index, std::string_view text) {
  Leaf leaf;
  leaf.line = index;
  if (text == kNullLeaf) return leaf;
  const std::size_t open = text.rfind('(');
  if (text.empty() || text.back() != ')' || open == std::string_view::npos || open == 0) {
    failAt(lines, index, text, "expected a leaf `CLASS(M/R)` or `null`, found " + quoted(text));
  }
  const std::string_view counts = text.substr(open + 1, text.size() - open - 2);
  const std::size_t slash = counts.find('/');
  const std::string_view mine = counts.substr(0, slash);
  const std::string_view others = slash == std::string_view::npos ? counts.substr(counts.size()) : counts.substr(slash + 1);
  const std::optional<double> m = readNumber(mine);
  if (slash == std::string_view::npos || !m || *m < 0) {
    failAt(lines, index, mine, "expected the leaf's counts `(M/R)`, found " + quoted(text.substr(open)));
  }
  const std::optional<double> r = readNumber(others);
  if (!r || *r < 0) failAt(lines, index, others, "expected the weight of the other classes, found " + quoted(others));
  leaf.className = text.substr(0, open);
  leaf.hasClass = true;
  leaf.mine = *m;
  leaf.others = *r;
  return leaf;
}

// The two children of one test: `ATTR < NUM` then `ATTR >= NUM`, or
// `ATTR=SET` then `ATTR!=SET`. Fills both nodes' tests and returns the texts
// of the leaves among them (empty for a child with branches below).
std::pair<std::string_view, std::string_view> readPair(const Lines& lines, const TreeLine& first, bool firstLeaf,
                                                       const TreeLine& second, bool secondLeaf,
                                                       ModelBuilder& builder, Node& firstNode, Node& secondNode) {
  const std::string_view a = first.text;
  const std::string_view b = second.text;
  std::size_t d = 0;  // the first place the lines differ: their operators, after the common attribute
  while (d < a.size() && d < b.size() && a[d] == b[d]) ++d;
  const bool numeric = d > 0 && a[d - 1] == ' ' && a.substr(d, 2) == "< " && b.substr(d, 3) == ">= ";
  const bool set = !numeric && a.substr(d, 1) == "=" && b.substr(d, 2) == "!=";
  if (!numeric && !set) {
    failAt(lines, second.index, b.substr(d),
           "expected the other branch of line " + std::to_string(first.index + 1) + " (" + quoted(a) +
               "): `ATTR >= NUM` after `ATTR < NUM`, `ATTR!=(V)` after `ATTR=(V)`");
  }
  const std::string_view name = numeric ? a.substr(0, d - 1) : a.substr(0, d);
  if (name.empty()) failAt(lines, first.index, a, "a test without an attribute: " + quoted(a));
  const std::string_view firstRest = a.substr(numeric ? d + 2 : d + 1);
  const std::string_view secondRest = b.substr(numeric ? d + 3 : d + 2);
  const std::size_t attribute =
      builder.attribute(name, numeric, first.index + 1, Lines::columnOf(lines[first.index], name),
                        Lines::columnOf(lines[first.index], a.substr(numeric ? d - 1 : d)));
  firstNode.attribute = attribute;
  secondNode.attribute = attribute;

  Branch x;
  Branch y;
  if (numeric) {
    x = splitNumberBranch(lines, first, firstRest, firstLeaf);
    y = splitNumberBranch(lines, second, secondRest, secondLeaf);
    const std::optional<double> split = readNumber(x.condition);
    if (!split) failAt(lines, first.index, x.condition, "expected a number, found " + quoted(x.condition));
    if (y.condition != x.condition) {
      failAt(lines, second.index, y.condition,
             "expected the split point " + quoted(x.condition) + " of line " + std::to_string(first.index + 1) +
                 ", found " + quoted(y.condition));
    }
    firstNode.test = Test::Less;
    secondNode.test = Test::GreaterEqual;
    firstNode.number = *split;
    secondNode.number = *split;
  } else {
    std::tie(x, y) = splitSetBranches(lines, first, firstRest, firstLeaf, second, secondRest, secondLeaf);
    for (const std::string_view value : setValues(lines, first, x.condition)) {
      firstNode.values.push_back(
          builder.valueCode(attribute, value, first.index + 1, Lines::columnOf(lines[first.index], value)));
    }
    secondNode.values = firstNode.values;
    firstNode.test = Test::In;
    secondNode.test = Test::NotIn;
    // The `!=` branch takes every value the set does not hold, printed or not.
    builder.allowOtherValues(attribute);
  }
  return {x.leaf, y.leaf};
}

// The nodes of the tree, tests and leaves read, in pre-order.
struct ReadTree {
  std::vector<Node> nodes;
  std::vector<Leaf> leaves;  // by node; only those of leaf nodes are filled
};

ReadTree readNodes(const Lines& lines, const std::vector<TreeLine>& treeLines, ModelBuilder& builder) {
  ReadTree tree;
  const Shape shape = shapeOf(treeLines);
  const std::size_t count = treeLines.size() + 1;
  tree.nodes.resize(count);
  tree.leaves.resize(count);
  std::vector<std::string_view> leafTexts(count);
  for (std::size_t node = 0; node < count; ++node) {
    Node& n = tree.nodes[node];
    n.end = shape.end[node];
    if (node > 0) {
      n.line = treeLines[node - 1].index + 1;
      n.printed = builder.keep(treeLines[node - 1].text);
    }
    const std::vector<std::size_t>& children = shape.children[node];
    if (children.empty()) {
      n.leaf = true;
      continue;
    }
    if (children.size() == 1) {
      // The other branch belongs where the first one's subtree ends.
      const std::size_t after = shape.end[children[0]];
      const std::size_t where = after < count ? treeLines[after - 1].index : treeLines.back().index + 1;
      failAtLine(lines, where,
                 "expected the other branch of line " + std::to_string(treeLines[children[0] - 1].index + 1) + " (" +
                     quoted(treeLines[children[0] - 1].text) + ")" +
                     (after < count ? std::string() : std::string(": the tree ends")));
    }
    if (children.size() > 2) {
      const TreeLine& extra = treeLines[children[2] - 1];
      failAt(lines, extra.index, extra.text, "a third branch under one test: each test has two");
    }
    const std::size_t first = children[0];
    const std::size_t second = children[1];
    std::tie(leafTexts[first], leafTexts[second]) =
        readPair(lines, treeLines[first - 1], shape.children[first].empty(), treeLines[second - 1],
                 shape.children[second].empty(), builder, tree.nodes[first], tree.nodes[second]);
  }
  // The leaves in the order they are printed, so that classes get their
  // codes in order of first appearance.
  for (std::size_t node = 1; node < count; ++node) {
    if (tree.nodes[node].leaf) tree.leaves[node] = readLeaf(lines, treeLines[node - 1].index, leafTexts[node]);
  }
  return tree;
}

// A tree of one leaf: `: CLASS(M/R)` alone.
ReadTree readOneLeaf(const Lines& lines, const std::vector<TreeLine>& treeLines, ModelBuilder& builder) {
  const TreeLine& line = treeLines.front();
  if (treeLines.size() > 1) {
    failAt(lines, treeLines[1].index, treeLines[1].text, "a line after a tree of one leaf (line " +
                                                             std::to_string(line.index + 1) + ")");
  }
  ReadTree tree;
  tree.nodes.resize(1);
  tree.nodes[0].leaf = true;
  tree.nodes[0].end = 1;
  tree.nodes[0].line = line.index + 1;
  tree.nodes[0].printed = builder.keep(line.text);
  tree.leaves.push_back(readLeaf(lines, line.index, line.text.substr(kLeafMark.size())));
  return tree;
}

// Each leaf's class, distribution and weight; each test's weight, the sum
// of the M + R below it (its share when a value is missing above it).
void fillLeaves(const Lines& lines, ReadTree& tree, ModelBuilder& builder) {
  for (std::size_t node = 0; node < tree.nodes.size(); ++node) {
    const Leaf& leaf = tree.leaves[node];
    if (tree.nodes[node].leaf && leaf.hasClass) {
      tree.nodes[node].classCode =
          builder.classCode(leaf.className, leaf.line + 1, Lines::columnOf(lines[leaf.line], leaf.className));
    }
  }
  // R counts the other classes together, and the printout does not say how
  // it parts among them: with two classes it is the other class's; with more,
  // each other class gets an even part of it, so that a leaf's distribution
  // still sums to 1 and its printed class keeps the largest part. A class
  // that no leaf prints is known only once the builder has it.
  const std::size_t classes = builder.model().classes.size();
  for (std::size_t node = 0; node < tree.nodes.size(); ++node) {
    Node& n = tree.nodes[node];
    if (!n.leaf) continue;
    const Leaf& leaf = tree.leaves[node];
    n.distribution.assign(classes, 0.0);
    if (!leaf.hasClass) continue;  // `null`: no class, no weight
    const double total = leaf.mine + leaf.others;
    n.weight = total;
    if (total <= 0) {
      // Less than 0.01 of weight prints as (0.0/0.0): the printed class is
      // still the largest.
      n.distribution[n.classCode - 1] = 1;
      continue;
    }
    n.distribution[n.classCode - 1] = leaf.mine / total;
    if (classes < 2) continue;
    const double otherPart = leaf.others / total / static_cast<double>(classes - 1);
    for (std::size_t c = 0; c < classes; ++c) {
      if (c + 1 != n.classCode) n.distribution[c] = otherPart;
    }
  }
  // Children follow their parents: summing from the last node up gives every
  // test the weight of its subtree.
  for (std::size_t node = tree.nodes.size(); node-- > 0;) {
    const Node& n = tree.nodes[node];
    for (std::size_t child = node + 1; child < n.end; child = tree.nodes[child].end) {
      tree.nodes[node].weight += tree.nodes[child].weight;
    }
  }
}

std::size_t countLeaves(const std::vector<Node>& nodes) {
  std::size_t leaves = 0;
  for (const Node& n : nodes) leaves += n.leaf ? 1 : 0;
  return leaves;
}

// `PREFIX N` at `index`, checked against `expected`; false when the line is
// not that total.
bool readTotal(const Lines& lines, std::size_t index, std::string_view prefix, std::size_t expected,
               std::string_view what) {
  const std::string_view line = lines.at(index);
  if (!startsWith(line, prefix)) return false;
  const std::string_view number = line.substr(prefix.size());
  const std::optional<double> value = readNumber(number);
  if (!value || number.find_first_not_of("0123456789") != std::string_view::npos) {
    failAt(lines, index, number, "expected a count, found " + quoted(number));
  }
  if (*value != static_cast<double>(expected)) {
    failAt(lines, index, number,
           "the tree read has " + std::to_string(expected) + " " + std::string(what) + ", the printout says " +
               std::string(number) + ": the tree is damaged or cut short");
  }
  return true;
}

// The blank lines from `at` on; the index of the first other line.
std::size_t skipBlankLines(const Lines& lines, std::size_t at) {
  while (lines.blankAt(at)) ++at;
  return at;
}

// The totals after the tree's blank line, in either order; none at all for
// a tree cut out alone, which the printout ends. Returns the index after
// what was read.
std::size_t readTotals(const Lines& lines, std::size_t at, const std::vector<Node>& nodes) {
  at = skipBlankLines(lines, at);
  if (at >= lines.size()) return at;
  const std::size_t leaves = countLeaves(nodes);
  const auto readEither = [&](std::size_t index, bool& leafTotal) {
    if (readTotal(lines, index, kLeafTotal, leaves, "leaves")) {
      leafTotal = true;
    } else if (readTotal(lines, index, kSizeTotal, nodes.size(), "nodes")) {
      leafTotal = false;
    } else {
      failAt(lines, index, lines[index],
             "expected the tree's totals `Number of Leaf Nodes: N` and `Size of the Tree: N`, found " +
                 quoted(lines[index]));
    }
  };
  bool firstIsLeafTotal = false;
  readEither(at, firstIsLeafTotal);
  const std::size_t second = skipBlankLines(lines, at + 1);
  const std::string_view missing = firstIsLeafTotal ? kSizeTotal : kLeafTotal;
  const std::string expected = "expected a blank line, then `" + std::string(missing) + "N`";
  if (second == at + 1) failAtLine(lines, second, expected);
  if (!readTotal(lines, second, missing, firstIsLeafTotal ? nodes.size() : leaves, firstIsLeafTotal ? "nodes" : "leaves")) {
    failAtLine(lines, second, expected);
  }
  return second + 1;
}

// Whether the line at `at` is a title: a tree's first line is followed by
// more of the tree, a title by a blank line or by a tree of one leaf.
bool isTitle(const Lines& lines, std::size_t at) {
  if (startsWith(lines.at(at), kLeafMark)) return false;
  return lines.blankAt(at + 1) || startsWith(lines.at(at + 1), kLeafMark);
}

}  // namespace

Tree readCartTree(const Lines& lines, std::size_t& at, const ReadOptions& /*options*/, ModelBuilder& builder) {
  Tree tree;
  tree.line = at + 1;
  std::size_t first = at;
  if (isTitle(lines, at)) {
    first = at + 1;
    if (lines.blankAt(first)) ++first;
  }
  const std::vector<TreeLine> treeLines = readTreeLines(lines, first, kLevelMarker);
  if (treeLines.empty()) failAtLine(lines, first, "expected the tree after its title");
  const bool oneLeaf = startsWith(treeLines.front().text, kLeafMark);
  ReadTree read = oneLeaf ? readOneLeaf(lines, treeLines, builder) : readNodes(lines, treeLines, builder);
  fillLeaves(lines, read, builder);
  at = readTotals(lines, treeLines.back().index + 1, read.nodes);
  tree.nodes = std::move(read.nodes);
  tree.missing = MissingValues::Spread;
  tree.tieMargin = 0;
  return tree;
}

}  // namespace quorvane::printout
