#ifndef QUORVANE_PRINTOUT_DECISION_TREE_H
#define QUORVANE_PRINTOUT_DECISION_TREE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::printout {

/// How a node is reached from its parent: `attribute OP value`.
enum class Test : unsigned char { Equal, LessEqual, Greater, Less, GreaterEqual };

/// The operator as the printout writes it ("=", "<=", ">", "<", ">=").
std::string_view testText(Test test);

/// An attribute the tree tests. A nominal one (tested with `=`) lists its
/// values in order of first occurrence: value code k is values[k - 1], and 0
/// means missing. A numeric one (tested with `<=`, `>`, `<`, `>=`) has none.
struct Attribute {
  std::string name;
  bool numeric = false;
  std::vector<std::string> values;
};

/// A leaf's counts as printed: `(weight/errors)` and the optional held-out
/// `[heldOutWeight/heldOutErrors]`; absent parts are 0.
struct Counts {
  double weight = 0;
  double errors = 0;
  double heldOutWeight = 0;
  double heldOutErrors = 0;
};

/// One node. Nodes are stored in pre-order: node 0 is the root, a node's
/// subtree is the nodes [its index, end), its first child (if any) follows
/// it, and each child's end is where its next sibling starts.
struct Node {
  /// The test that leads here from the parent; unused for the root.
  std::size_t attribute = 0;  ///< index into DecisionTree::attributes
  Test test = Test::Equal;
  double number = 0;          ///< the value of a numeric test
  std::size_t valueCode = 0;  ///< the value code (1..) of a nominal test
  /// A leaf has a class and counts; an inner node has children.
  bool leaf = false;
  std::size_t classCode = 0;  ///< 1-based index into DecisionTree::classes
  Counts counts;
  std::size_t end = 0;        ///< one past the last node of the subtree
  /// Where the node was printed: the 1-based line, and the line's text after
  /// its level markers as DecisionTree::text[textBegin, textBegin + textSize).
  /// The root of a tree with tests has line 0 and no text.
  std::size_t line = 0;
  std::size_t textBegin = 0;
  std::size_t textSize = 0;
};

/// A tree read from a printout. A tree that is one leaf is the root alone.
struct DecisionTree {
  std::vector<Attribute> attributes;  ///< in order of first occurrence
  std::vector<std::string> classes;   ///< class code k is classes[k - 1]
  std::vector<Node> nodes;            ///< pre-order; empty only for a tree never read
  std::string text;                   ///< what the nodes point into: their lines, or the whole printout

  /// The printed line of `node` after its level markers; empty for the root
  /// of a tree with tests.
  std::string_view printed(const Node& node) const {
    return std::string_view(text).substr(node.textBegin, node.textSize);
  }
};

}  // namespace quorvane::printout

#endif
