// ID3-style trees: a title, two blank lines, the tree (a tree of one leaf
// follows one blank line), and no totals: the tree ends at its first blank
// line.
//
//   tear-prod-rate = reduced: none
//   tear-prod-rate = normal
//   |  astigmatism = no: soft
//   |  astigmatism = yes: null
//
// Each test lists every value of its attribute, one line each, in the order
// the data declares them; so every test of one attribute lists the same
// values in the same order. A leaf names its class without counts, or is
// `null` (no training row reached it: the learner predicts no class there).
// The learner answers no row with a missing value.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "printout/readers.h"

namespace quorvane::printout {
namespace {

constexpr std::string_view kLevelMarker = "|  ";
constexpr std::string_view kTestMark = " = ";
constexpr std::string_view kLeafMark = ": ";
constexpr std::string_view kNullLeaf = "null";

// One test line, read: `ATTR = VALUE` or, for a leaf, `ATTR = VALUE: LEAF`.
struct TestLine {
  std::string_view attribute;
  std::string_view value;
  std::string_view leaf;
};

TestLine readTestLine(const Lines& lines, const TreeLine& line, bool leaf) {
  const std::size_t test = line.text.find(kTestMark);
  if (test == std::string_view::npos || test == 0) {
    failAt(lines, line.index, line.text, "expected a test `ATTR = VALUE`, found " + quoted(line.text));
  }
  TestLine read{line.text.substr(0, test), line.text.substr(test + kTestMark.size()), {}};
  if (!leaf) return read;
  const std::size_t mark = read.value.find(kLeafMark);
  if (mark == std::string_view::npos) {
    failAt(lines, line.index, line.text.substr(line.text.size()),
           "expected `: CLASS` or a branch below: the tree is cut short after " + quoted(line.text));
  }
  read.leaf = read.value.substr(mark + kLeafMark.size());
  read.value = read.value.substr(0, mark);
  if (read.leaf.empty()) failAt(lines, line.index, read.leaf, "a leaf without a class");
  return read;
}

// The leaf's class and distribution, once every class of the tree is known:
// `null` has no class and gives nothing, a class is given all.
void fillLeaves(const Lines& lines, std::vector<Node>& nodes, const std::vector<std::string_view>& leafTexts,
                ModelBuilder& builder) {
  for (std::size_t node = 0; node < nodes.size(); ++node) {
    const std::string_view text = leafTexts[node];
    if (!nodes[node].leaf || text == kNullLeaf) continue;
    const std::size_t index = nodes[node].line - 1;
    nodes[node].classCode = builder.classCode(text, index + 1, Lines::columnOf(lines[index], text));
  }
  const std::size_t classes = builder.model().classes.size();
  for (Node& n : nodes) {
    if (!n.leaf) continue;
    n.distribution.assign(classes, 0.0);
    if (n.classCode != 0) n.distribution[n.classCode - 1] = 1;
  }
}

// A value may hold ": ", but a test with branches below whose value ends in
// `: CLASS` or `: null` is far likelier a leaf that lost its place than a
// value: refused rather than guessed.
void refuseLeavesWithBranches(const Lines& lines, const std::vector<Node>& nodes, const Model& model) {
  for (const Node& n : nodes) {
    if (n.leaf || n.line == 0) continue;
    const std::string_view value = model.attributes[n.attribute].values[n.values.front() - 1];
    const std::size_t mark = value.rfind(kLeafMark);
    if (mark == std::string_view::npos) continue;
    const std::string_view tail = value.substr(mark + kLeafMark.size());
    bool namesClass = tail == kNullLeaf;
    for (const std::string& name : model.classes) namesClass = namesClass || name == tail;
    if (!namesClass) continue;
    const std::string_view line = lines[n.line - 1];
    failAt(lines, n.line - 1, line.substr(line.size() - tail.size() - kLeafMark.size()),
           "a leaf with branches below it: " + quoted(tail) + " names a class");
  }
}

// Checks that a test lists the values its attribute's first test listed,
// in the same order.
class ValueLists {
 public:
  void check(const Lines& lines, const std::vector<TreeLine>& group, const std::vector<std::size_t>& codes,
             std::size_t attribute) {
    const auto [known, added] = lists_.emplace(attribute, codes);
    if (added) return;
    const std::vector<std::size_t>& expected = known->second;
    for (std::size_t k = 0; k < group.size() || k < expected.size(); ++k) {
      if (k < group.size() && k < expected.size() && codes[k] == expected[k]) continue;
      const TreeLine& where = group[k < group.size() ? k : group.size() - 1];
      failAt(lines, where.index, where.text,
             "this test lists its attribute's values otherwise than the test at line " +
                 std::to_string(firstLine_.at(attribute)) + ": every test lists all of them, in one order");
    }
  }
  void noteFirstLine(std::size_t attribute, std::size_t line) { firstLine_.emplace(attribute, line); }

 private:
  std::unordered_map<std::size_t, std::vector<std::size_t>> lists_;
  std::unordered_map<std::size_t, std::size_t> firstLine_;
};

// The nodes in pre-order: node 0 the root, node k + 1 the tree's line k.
std::vector<Node> readNodes(const Lines& lines, const std::vector<TreeLine>& treeLines, ModelBuilder& builder) {
  const std::size_t count = treeLines.size() + 1;
  std::vector<Node> nodes(count);
  std::vector<std::vector<std::size_t>> children(count);
  std::vector<std::size_t> open{0};  // open[L]: the node whose children stand at level L
  for (std::size_t k = 0; k < treeLines.size(); ++k) {
    const std::size_t node = k + 1;
    while (open.size() > treeLines[k].level + 1) {
      nodes[open.back()].end = node;
      open.pop_back();
    }
    children[open.back()].push_back(node);
    open.push_back(node);
    nodes[node].line = treeLines[k].index + 1;
    nodes[node].printed = builder.keep(treeLines[k].text);
  }
  for (const std::size_t node : open) nodes[node].end = count;

  std::vector<std::string_view> leafTexts(count);
  ValueLists valueLists;
  for (std::size_t node = 0; node < count; ++node) {
    nodes[node].leaf = children[node].empty();
    // The learner answers no row with a missing value, so no share is ever
    // taken; equal ones keep any sum of them finite.
    nodes[node].weight = 1;
    if (nodes[node].leaf) continue;
    std::vector<TreeLine> group;
    std::vector<std::size_t> codes;
    std::vector<bool> tested;  // by value code
    std::size_t attribute = 0;
    std::string_view name;
    for (const std::size_t child : children[node]) {
      const TreeLine& line = treeLines[child - 1];
      const TestLine test = readTestLine(lines, line, children[child].empty());
      const std::size_t row = line.index + 1;
      if (group.empty()) {
        name = test.attribute;
        attribute = builder.attribute(name, false, row, Lines::columnOf(lines[line.index], name),
                                      Lines::columnOf(lines[line.index], line.text.substr(name.size())));
        valueLists.noteFirstLine(attribute, row);
      } else if (test.attribute != name) {
        failAt(lines, line.index, line.text,
               "expected a test of " + quoted(name) + " as on line " + std::to_string(group.front().index + 1) +
                   ", found " + quoted(line.text));
      }
      const std::size_t code = builder.valueCode(attribute, test.value, row, Lines::columnOf(lines[line.index], test.value));
      if (code >= tested.size()) tested.resize(code + 1, false);
      if (tested[code]) failAt(lines, line.index, test.value, "the value " + quoted(test.value) + " is tested twice");
      tested[code] = true;
      nodes[child].attribute = attribute;
      nodes[child].test = Test::In;
      nodes[child].values = {code};
      leafTexts[child] = test.leaf;
      group.push_back(line);
      codes.push_back(code);
    }
    valueLists.check(lines, group, codes, attribute);
  }
  fillLeaves(lines, nodes, leafTexts, builder);
  refuseLeavesWithBranches(lines, nodes, builder.model());
  return nodes;
}

// A tree of one leaf: `: CLASS` or `: null` alone.
std::vector<Node> readOneLeaf(const Lines& lines, const std::vector<TreeLine>& treeLines, ModelBuilder& builder) {
  const TreeLine& line = treeLines.front();
  if (treeLines.size() > 1) {
    failAt(lines, treeLines[1].index, treeLines[1].text,
           "a line after a tree of one leaf (line " + std::to_string(line.index + 1) + ")");
  }
  std::vector<Node> nodes(1);
  nodes[0].leaf = true;
  nodes[0].end = 1;
  nodes[0].weight = 1;
  nodes[0].line = line.index + 1;
  nodes[0].printed = builder.keep(line.text);
  const std::string_view leaf = line.text.substr(kLeafMark.size());
  if (leaf.empty()) failAt(lines, line.index, leaf, "a leaf without a class");
  fillLeaves(lines, nodes, {leaf}, builder);
  return nodes;
}

}  // namespace

Tree readId3Tree(const Lines& lines, std::size_t& at, const ReadOptions& /*options*/, ModelBuilder& builder) {
  Tree tree;
  tree.line = at + 1;
  tree.missing = MissingValues::RowRefused;
  std::size_t first = at;
  // A tree's first line is followed by more of the tree (or a leaf by the
  // blank line that ends it); a title by the blank lines before the tree.
  if (!startsWith(lines.at(at), kLeafMark) && lines.blankAt(at + 1)) {
    first = at + 2;
    if (!startsWith(lines.at(first), kLeafMark)) {
      if (!lines.blankAt(first)) failAtLine(lines, first, "expected a second blank line between the title and the tree");
      ++first;
    }
  }
  const std::vector<TreeLine> treeLines = readTreeLines(lines, first, kLevelMarker);
  if (treeLines.empty()) failAtLine(lines, first, "expected the tree after its title");
  tree.nodes = startsWith(treeLines.front().text, kLeafMark) ? readOneLeaf(lines, treeLines, builder)
                                                               : readNodes(lines, treeLines, builder);
  // The blank line that ends the tree is read with it.
  at = treeLines.back().index + 1;
  if (at < lines.size()) ++at;
  return tree;
}

}  // namespace quorvane::printout
