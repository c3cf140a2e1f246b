#include "classifier/header_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "classifier/identifiers.h"
#include "common/large_memory.h"
#include "printout/parallel.h"

#ifndef QUORVANE_VERSION
#error "QUORVANE_VERSION must come from the build (the project version)"
#endif

namespace quorvane::classifier {
namespace {

using printout::DecisionTree;
using printout::Node;
using printout::Test;

// A byte as C's three-digit octal escape, which no following digit extends.
void appendOctalEscape(std::string& out, unsigned char byte) {
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

// Text from the printout inside a C string literal: backslash, quote and '?'
// (against trigraphs) escaped, every byte outside printable ASCII as a
// three-digit octal escape, so that no digit after it joins it.
void appendStringLiteral(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"' || c == '?') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      appendOctalEscape(out, byte);
    }
  }
  out += '"';
}

// Text from the printout inside a comment: no "*/" or "/*" (a space goes
// between), no trigraph, bytes outside printable ASCII as octal escapes.
void appendCommentText(std::string& out, std::string_view text) {
  // Most text needs none of this: copy it whole. Without a '*' no '/' can
  // open or close a comment, as the text never follows a '*' or a '/'.
  const auto special = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte >= 0x7f || c == '*' || c == '?';
  };
  if (std::none_of(text.begin(), text.end(), special)) {
    out += text;
    return;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char last = out.empty() ? '\0' : out.back();
    if ((last == '*' && c == '/') || (last == '/' && c == '*')) out += ' ';
    if (last == '?' && c == '?') out += '\\';
    if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      appendOctalEscape(out, byte);
    }
  }
}

void appendComment(std::string& out, std::string_view text) {
  out += "/* ";
  appendCommentText(out, text);
  out += " */";
}

// The shortest text that reads back as `value`, for a double's initializer:
// whole numbers below 2^53 as integer constants, which convert exactly.
// Writes it at `at`, which has room for 40 bytes; returns the end.
char* formatDouble(char* at, double value) {
  if (value == 0 && !std::signbit(value)) {
    *at = '0';
    return at + 1;
  }
  if (value >= -9007199254740992.0 && value <= 9007199254740992.0 && value == std::trunc(value) &&
      !(value == 0)) {
    return std::to_chars(at, at + 40, static_cast<long long>(value)).ptr;
  }
  if (std::isnan(value)) return std::copy_n("NAN", 3, at);
  if (std::isinf(value)) return value > 0 ? std::copy_n("HUGE_VAL", 8, at) : std::copy_n("-HUGE_VAL", 9, at);
  char* end = std::to_chars(at, at + 40, value).ptr;
  if (std::find_if(at, end, [](char c) { return c == '.' || c == 'e'; }) == end) end = std::copy_n(".0", 2, end);
  return end;
}

// `count` copies of `value`, in room that asks for huge pages: a large
// tree's tables are tens of megabytes each.
template <typename T>
std::vector<T> largeTable(std::size_t count, T value) {
  std::vector<T> table;
  printout::reserveLargeTouched(table, count);
  table.assign(count, value);
  return table;
}

void appendDouble(std::string& out, double value) {
  char buffer[40];
  out.append(buffer, formatDouble(buffer, value));
}

void appendNumber(std::string& out, std::size_t value) {
  char buffer[24];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  static_cast<void>(error);
  out.append(buffer, end);
}

// The class distribution of every leaf, after empty leaves take their
// ancestors', what each node weighs, and the shape of the tree the rows
// print: each node's parent, depth and next sibling, and the leaves in order.
class Distributions {
 public:
  explicit Distributions(const DecisionTree& tree) : tree_(tree), classes_(tree.classes.size()) {
    const std::vector<Node>& nodes = tree.nodes;
    parent_ = largeTable<std::size_t>(nodes.size(), 0);
    depth_ = largeTable<std::size_t>(nodes.size(), 0);
    next_ = largeTable<std::size_t>(nodes.size(), 0);
    weight_ = largeTable(nodes.size(), 0.0);
    leafRow_ = largeTable<std::size_t>(nodes.size(), 0);
    if (nodes[0].leaf) {
      weight_[0] = nodes[0].counts.weight;
      leaves_.push_back(0);
      return;
    }
    // The subtrees of the root's children are gone through side by side, in
    // groups of about equal size, each group in order; then the root sums
    // its children's weights, in their order.
    std::vector<std::size_t> groupBegins;
    const std::size_t groupSize = std::max<std::size_t>(nodes.size() / 64, 1 << 12);
    for (std::size_t c = 1; c < nodes.size(); c = nodes[c].end) {
      if (groupBegins.empty() || c - groupBegins.back() >= groupSize) groupBegins.push_back(c);
    }
    groupBegins.push_back(nodes.size());
    const std::size_t groups = groupBegins.size() - 1;
    std::vector<std::size_t> groupLeaves(groups + 1, 0);
    printout::forEachInParallel(groups, 1, [&](std::size_t g) {
      groupLeaves[g + 1] = walk(groupBegins[g], groupBegins[g + 1]);
    });
    for (std::size_t c = 1; c < nodes.size(); c = nodes[c].end) weight_[0] += weight_[c];
    // The leaves in order: each group's after the groups before it.
    for (std::size_t g = 0; g < groups; ++g) groupLeaves[g + 1] += groupLeaves[g];
    printout::reserveLargeTouched(leaves_, groupLeaves[groups]);
    leaves_.resize(groupLeaves[groups]);
    printout::forEachInParallel(groups, 1, [&](std::size_t g) {
      std::size_t row = groupLeaves[g];
      for (std::size_t i = groupBegins[g]; i < groupBegins[g + 1]; ++i) {
        if (!nodes[i].leaf) continue;
        leafRow_[i] = row;
        leaves_[row++] = i;
      }
    });
  }

  double weight(std::size_t node) const { return weight_[node]; }
  std::size_t parent(std::size_t node) const { return parent_[node]; }
  /// The levels above the node: 0 for the root.
  std::size_t depth(std::size_t node) const { return depth_[node]; }
  /// The node's next sibling; 0 for the last child (and the root).
  std::size_t next(std::size_t node) const { return next_[node]; }
  /// The leaves in order, and a leaf's place among them (0 for other nodes).
  const std::vector<std::size_t>& leaves() const { return leaves_; }
  std::size_t leafRow(std::size_t node) const { return leafRow_[node]; }

  // The distribution a leaf classifies by, into d (one weight a class).
  void ofLeaf(std::size_t leaf, double* d) {
    own(tree_.nodes[leaf], d);
    std::size_t node = leaf;
    while (total(d, classes_) == 0 && node != 0) {
      node = parent_[node];
      const std::vector<double>& sum = ofSubtree(node);
      std::copy(sum.begin(), sum.end(), d);
    }
    if (total(d, classes_) == 0) {
      std::fill(d, d + classes_, 0.0);
      d[tree_.nodes[leaf].classCode - 1] = 1;
    }
  }

  static double total(const double* d, std::size_t classes) {
    double sum = 0;
    for (std::size_t k = 0; k < classes; ++k) sum += d[k];
    return sum;
  }

 private:
  // The leaf's counts as a distribution: the printed class gets what was
  // classified right, in training and held out; with two classes the other
  // one gets the rest, with more it cannot be placed.
 public:
  void own(const Node& leaf, double* d) const {
    std::fill(d, d + classes_, 0.0);
    const printout::Counts& n = leaf.counts;
    const std::size_t printed = leaf.classCode - 1;
    d[printed] = (n.weight - n.errors) + (n.heldOutWeight - n.heldOutErrors);
    if (classes_ == 2) d[1 - printed] = n.errors + n.heldOutErrors;
  }

 private:

  // Sets the parent, depth, next sibling and weight of the nodes
  // [begin, end), whole subtrees of the root's children, in one pass in
  // order with the nodes whose subtrees are open on a stack: a node's weight
  // is complete when its subtree closes, and is added to its parent's then,
  // so that each sums its children in their order. Returns the leaves met.
  std::size_t walk(std::size_t begin, std::size_t end) {
    const std::vector<Node>& nodes = tree_.nodes;
    std::vector<std::size_t> open{0};
    const auto close = [&] {
      const std::size_t node = open.back();
      open.pop_back();
      if (open.back() != 0) weight_[open.back()] += weight_[node];
    };
    std::size_t leaves = 0;
    for (std::size_t i = begin; i < end; ++i) {
      while (nodes[open.back()].end <= i) close();  // the root's subtree holds every node
      const std::size_t parent = open.back();
      parent_[i] = parent;
      depth_[i] = depth_[parent] + 1;
      if (nodes[i].end < nodes[parent].end) next_[i] = nodes[i].end;
      if (nodes[i].leaf) {
        ++leaves;
        weight_[i] = nodes[i].counts.weight;
        if (parent != 0) weight_[parent] += weight_[i];
      } else {
        open.push_back(i);
      }
    }
    while (open.size() > 1) close();
    return leaves;
  }

  // The sum of the leaves' own distributions under `node`, child by child.
  const std::vector<double>& ofSubtree(std::size_t node) {
    const auto cached = subtrees_.find(node);
    if (cached != subtrees_.end()) return cached->second;
    std::vector<double> sum(classes_, 0.0);
    std::vector<double> part(classes_, 0.0);
    const std::vector<Node>& nodes = tree_.nodes;
    for (std::size_t c = node + 1; c < nodes[node].end; c = nodes[c].end) {
      if (nodes[c].leaf) {
        own(nodes[c], part.data());
      } else {
        part = ofSubtree(c);
      }
      for (std::size_t k = 0; k < classes_; ++k) sum[k] += part[k];
    }
    return subtrees_.emplace(node, std::move(sum)).first->second;
  }

  const DecisionTree& tree_;
  std::size_t classes_;
  std::vector<std::size_t> parent_;
  std::vector<std::size_t> depth_;
  std::vector<std::size_t> next_;
  std::vector<double> weight_;
  std::vector<std::size_t> leafRow_;
  std::vector<std::size_t> leaves_;
  std::unordered_map<std::size_t, std::vector<double>> subtrees_;
};

class Writer {
 public:
  Writer(const DecisionTree& tree, std::string_view prefix, std::string_view sourceName)
      : tree_(tree), prefix_(prefix), source_(sourceName), weights_(tree) {}

  std::vector<std::string> write() {
    nameEverything();
    out_.reserve(1 << 16);
    writeTop();
    writeConstants();
    writeInput();
    writeTables();
    writeClear();
    writeSet();
    writeClassify();
    writeClassName();
    out_ += "\n#endif\n";
    chunks_.push_back(std::move(out_));
    return std::move(chunks_);
  }

 private:
  std::string name(std::string_view suffix) const {
    std::string n(prefix_);
    n += '_';
    n += suffix;
    return n;
  }

  // Every name at file scope comes from one set, the fixed ones first, so
  // that no constant made from the printout can take one of them.
  void nameEverything() {
    guard_ = name("CLASSIFIER_H");
    for (const char* fixed : {"CLASSIFIER_H", "input", "clear", "set", "classify", "class_name", "node", "nodes",
                              "distribution", "leaf", "leaves", "branch", "spread", "read_number", "find", "class_names",
                              "attribute_names", "member", "members"}) {
      fileScope_.take(name(fixed));
    }
    for (std::size_t a = 0; a < tree_.attributes.size(); ++a) fileScope_.take(valueNamesTable(a));
    for (const std::string& c : tree_.classes) classConstants_.push_back(fileScope_.make(name("class"), c));
    const std::size_t attributes = tree_.attributes.size();
    members_.assign(attributes, {});
    valueConstants_.assign(attributes, {});
    std::vector<std::string> valuePrefixes(attributes);
    std::vector<std::pair<std::size_t, std::size_t>> values;  // attribute, value
    for (std::size_t a = 0; a < attributes; ++a) {
      const printout::Attribute& attribute = tree_.attributes[a];
      members_[a] = memberNames_.make("", attribute.name);
      std::string stem = identifierFragment(attribute.name);
      if (stem.empty()) stem = members_[a];
      valuePrefixes[a] = name(stem);
      valueConstants_[a].resize(attribute.values.size());
      for (std::size_t v = 0; v < attribute.values.size(); ++v) values.emplace_back(a, v);
    }
    // A large tree has tens of thousands of values: their names are made
    // side by side, and only checked against each other in turn.
    printout::forEachInParallel(values.size(), std::size_t{1} << 12, [&](std::size_t k) {
      const auto [a, v] = values[k];
      valueConstants_[a][v] = identifierCandidate(valuePrefixes[a], tree_.attributes[a].values[v]);
    });
    fileScope_.reserve(values.size());
    for (std::vector<std::string>& constants : valueConstants_) {
      for (std::string& constant : constants) constant = fileScope_.takeFree(std::move(constant));
    }
    // Indices fit the smallest type that holds them all.
    const std::size_t largest = std::max({tree_.nodes.size(), tree_.attributes.size() + 1, tree_.classes.size() + 1});
    index_ = largest <= 65535 ? "uint_least16_t" : "uint_least32_t";
  }

  void writeTop() {
    out_ += "/* A decision-tree classifier made by quorvane-classifier " QUORVANE_VERSION " from the printout\n * ";
    appendCommentText(out_, source_);
    out_ += ".\n * Do not edit it by hand: make it again from the printout.\n *\n";
    const std::string p(prefix_);
    const std::pair<std::string, const char*> parts[] = {
        {"struct " + p + "_input", "one row to classify: a member per attribute"},
        {p + "_clear", "makes every attribute of a row missing"},
        {p + "_set", "sets one attribute from text"},
        {p + "_classify", "the class code of a row"},
        {p + "_class_name", "the class of a code, as printed"}};
    for (const auto& [part, what] : parts) {
      out_ += " *   ";
      out_ += part;
      out_.append(part.size() < 26 ? 26 - part.size() : 1, ' ');
      out_ += what;
      out_ += '\n';
    }
    out_ += " */\n#ifndef ";
    out_ += guard_;
    out_ += "\n#define ";
    out_ += guard_;
    out_ += "\n\n#include <locale.h>\n#include <math.h>\n#include <stddef.h>\n#include <stdint.h>\n#include <stdlib.h>\n#include <string.h>\n";
  }

  void writeEnum(const std::vector<std::string>& names, const std::vector<std::string>& printed) {
    out_ += "enum {\n";
    // Comments line up, as far as a long name lets them.
    std::size_t width = 0;
    for (std::size_t i = 0; i < names.size() && i < 1000; ++i) {
      width = std::max(width, std::min<std::size_t>(names[i].size() + std::to_string(i + 1).size(), 60));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::size_t start = out_.size();
      out_ += "    ";
      out_ += names[i];
      out_ += " = ";
      appendNumber(out_, i + 1);
      out_ += i + 1 < names.size() ? "," : "";
      const std::size_t used = out_.size() - start;
      out_.append(used < width + 9 ? width + 9 - used : 1, ' ');
      appendComment(out_, printed[i]);
      out_ += '\n';
    }
    out_ += "};\n";
  }

  void writeConstants() {
    if (!tree_.classes.empty()) {
      out_ += "\n/* Class codes, in the order the data declares the classes (ties go to the first). */\n";
      writeEnum(classConstants_, tree_.classes);
    }
    for (std::size_t a = 0; a < tree_.attributes.size(); ++a) {
      const printout::Attribute& attribute = tree_.attributes[a];
      if (attribute.numeric) continue;
      out_ += "\n/* Codes of ";
      appendCommentText(out_, attribute.name);
      out_ += ", for member ";
      out_ += members_[a];
      out_ += " (0: missing or unknown). */\n";
      writeEnum(valueConstants_[a], attribute.values);
    }
  }

  void writeInput() {
    out_ += "\n/* One row to classify: a value code (0: missing) per nominal attribute, a\n"
            " * number (NAN: missing) per numeric one. */\nstruct ";
    out_ += prefix_;
    out_ += "_input {\n";
    if (tree_.attributes.empty()) out_ += "    int unused; /* the tree tests no attribute */\n";
    std::size_t width = 0;
    for (const std::string& member : members_) width = std::max(width, std::min<std::size_t>(member.size(), 40));
    for (std::size_t a = 0; a < tree_.attributes.size(); ++a) {
      const std::size_t start = out_.size();
      out_ += tree_.attributes[a].numeric ? "    double " : "    int    ";
      out_ += members_[a];
      out_ += ";";
      const std::size_t used = out_.size() - start;
      out_.append(used < width + 13 ? width + 13 - used : 1, ' ');
      appendComment(out_, tree_.attributes[a].name);
      out_ += '\n';
    }
    out_ += "};\n";
  }

  void writeTables() {
    const std::vector<Node>& nodes = tree_.nodes;
    const std::size_t classes = tree_.classes.size();
    out_ += "\n/* The tree, one node a row, in the order printed; a row's indentation is its\n"
            " * depth. A node's first child is the row after it. */\nstruct ";
    out_ += prefix_;
    out_ += "_node {\n"
            "    double value;    /* the test that leads here: its number, or its value code */\n"
            "    double weight;   /* the training weight of the leaves below */\n    ";
    out_ += index_;
    out_ += " next;       /* the next sibling; 0: none */\n    ";
    out_ += index_;
    out_ += " attribute;  /* 1 + the attribute the children test; 0: a leaf */\n    ";
    out_ += index_;
    out_ += " leaf;       /* a leaf's row of ";
    out_ += prefix_;
    out_ += "_leaves */\n    ";
    out_ += index_;
    out_ += " prediction; /* a leaf's class when reached with every value known */\n"
            "    unsigned char test; /* the test that leads here: 0 =, 1 <=, 2 >, 3 <, 4 >= */\n};\n";

    // Leaves in order, with their distributions.
    const std::vector<std::size_t>& leaves = weights_.leaves();
    std::vector<std::size_t> prediction = largeTable<std::size_t>(nodes.size(), 0);
    // Each leaf's distribution, its total and its prediction, on several
    // threads; a leaf of no weight takes an ancestor's, one after another
    // (they share a cache), and keeps it as a row of its own.
    const auto predict = [classes](const double* d) {
      // As the classifier computes it: 1 * D[c] / total, the first largest.
      const double total = Distributions::total(d, classes);
      std::size_t best = 0;
      for (std::size_t c = 1; c < classes; ++c) {
        if (1.0 * d[c] / total > 1.0 * d[best] / total) best = c;
      }
      return best + 1;
    };
    std::vector<double> totals = largeTable(leaves.size(), 0.0);
    std::vector<char> empty = largeTable<char>(leaves.size(), 0);
    forEachInParallel(leaves.size(), [&](std::size_t r) {
      thread_local std::vector<double> d;
      d.resize(classes);
      weights_.own(nodes[leaves[r]], d.data());
      totals[r] = Distributions::total(d.data(), classes);
      empty[r] = totals[r] == 0;
      if (!empty[r]) prediction[leaves[r]] = predict(d.data());
    });
    std::vector<std::size_t> denseRows;
    std::vector<double> rows;  // the distributions of the leaves of no weight
    for (std::size_t r = 0; r < leaves.size(); ++r) {
      if (!empty[r]) continue;
      rows.resize(rows.size() + classes);
      double* d = rows.data() + denseRows.size() * classes;
      weights_.ofLeaf(leaves[r], d);
      totals[r] = Distributions::total(d, classes);
      prediction[leaves[r]] = predict(d);
      denseRows.push_back(r);
    }

    out_ += "static const struct ";
    out_ += prefix_;
    out_ += "_node ";
    out_ += prefix_;
    out_ += "_nodes[] = {\n";
    // Rows are formatted in blocks, on several threads for a large tree:
    // formatting numbers is most of the writer's time.
    const auto nodeRowSize = [&](std::size_t i) { return 4 + 2 * weights_.depth(i) + 96 + nodes[i].textSize; };
    appendInParallel(nodes.size(), nodeRowSize, [&](std::string& out, std::size_t i) {
      const Node& node = nodes[i];
      out.append(4 + 2 * weights_.depth(i), ' ');
      // The numbers go through one buffer, appended at once: this is the
      // writer's innermost loop.
      char buffer[256];
      char* at = buffer;
      const auto put = [&at](std::string_view text) { at = std::copy(text.begin(), text.end(), at); };
      const auto number = [&at](std::size_t value) { at = std::to_chars(at, at + 24, value).ptr; };
      put("{");
      if (i == 0) {
        put("0");
      } else if (node.test == Test::Equal) {
        number(node.valueCode);
      } else {
        at = formatDouble(at, node.number);
      }
      put(", ");
      at = formatDouble(at, weights_.weight(i));
      put(", ");
      number(weights_.next(i));
      put(", ");
      number(node.leaf ? 0 : childAttribute(i) + 1);
      put(", ");
      number(weights_.leafRow(i));
      put(", ");
      number(prediction[i]);
      put(", ");
      number(static_cast<std::size_t>(node.test));
      put(i + 1 < nodes.size() ? "}, " : "}  ");
      out.append(buffer, at);
      if (i == 0 && !node.leaf) {
        appendComment(out, "the root");
      } else {
        appendComment(out, tree_.printed(node));
      }
      out += '\n';
    });
    out_ += "};\n";

    // A leaf keeps what its counts give, computed in the classifier as here;
    // only a leaf that takes an ancestor's distribution has a row of its own.
    out_ += "\n/* Per leaf, in the order printed: the weight its printed class gets (what was\n"
            " * classified right, in training and held out), the weight the other class\n"
            " * gets in a tree of two classes, the total of its distribution, its printed\n"
            " * class, and 0; or, for a leaf of no weight, which takes the distribution of\n"
            " * its parent or of the nearest ancestor that has one, 1 + its row of\n"
            " * " + std::string(prefix_) + "_distribution. */\n"
            "static const struct " + std::string(prefix_) + "_leaf {\n"
            "    double right;\n"
            "    double wrong;\n"
            "    double total;\n"
            "    " + index_ + " printed;\n"
            "    " + index_ + " distribution;\n"
            "} " + std::string(prefix_) + "_leaves[] = {\n";
    std::vector<std::size_t> denseOf = largeTable<std::size_t>(leaves.size(), 0);
    for (std::size_t i = 0; i < denseRows.size(); ++i) denseOf[denseRows[i]] = i + 1;
    appendInParallel(leaves.size(), [](std::size_t) { return std::size_t{112}; }, [&](std::string& out, std::size_t r) {
      const printout::Counts& n = nodes[leaves[r]].counts;
      char buffer[256];
      char* at = std::copy_n("    {", 5, buffer);
      at = formatDouble(at, (n.weight - n.errors) + (n.heldOutWeight - n.heldOutErrors));
      at = std::copy_n(", ", 2, at);
      at = formatDouble(at, n.errors + n.heldOutErrors);
      at = std::copy_n(", ", 2, at);
      at = formatDouble(at, totals[r]);
      at = std::copy_n(", ", 2, at);
      at = std::to_chars(at, at + 24, nodes[leaves[r]].classCode).ptr;
      at = std::copy_n(", ", 2, at);
      at = std::to_chars(at, at + 24, denseOf[r]).ptr;
      at = r + 1 < leaves.size() ? std::copy_n("},\n", 3, at) : std::copy_n("}\n", 2, at);
      out.append(buffer, at);
    });
    out_ += "};\n";

    out_ += "\n/* The distribution of each leaf of no weight: its total, then the weight of\n"
            " * each class in code order. */\n"
            "static const double ";
    out_ += prefix_;
    out_ += "_distribution[";
    appendNumber(out_, std::max<std::size_t>(denseRows.size(), 1));
    out_ += "][";
    appendNumber(out_, classes + 1);
    out_ += "] = {\n";
    if (denseRows.empty()) out_ += "    {0}  /* none */\n";
    for (std::size_t i = 0; i < denseRows.size(); ++i) {
      const std::size_t r = denseRows[i];
      const double* d = rows.data() + i * classes;
      out_ += "    {";
      appendDouble(out_, Distributions::total(d, classes));
      for (std::size_t k = 0; k < classes; ++k) {
        out_ += ", ";
        appendDouble(out_, d[k]);
      }
      out_ += i + 1 < denseRows.size() ? "}, /* " : "}  /* ";
      appendCommentText(out_, tree_.printed(nodes[leaves[r]]));
      out_ += " */\n";
    }
    out_ += "};\n";

    writeNames(name("class_names"), tree_.classes);
    std::vector<std::string> attributeNames;
    for (const printout::Attribute& a : tree_.attributes) attributeNames.push_back(a.name);
    writeNames(name("attribute_names"), attributeNames);
    for (std::size_t a = 0; a < tree_.attributes.size(); ++a) {
      if (!tree_.attributes[a].numeric) writeNames(valueNamesTable(a), tree_.attributes[a].values);
    }
  }

  template <typename Body>
  static void forEachInParallel(std::size_t count, const Body& body) {
    printout::forEachInParallel(count, 1 << 14, body);
  }

  // Appends row(out, i) for every i below `count`, in order. Large tables are
  // cut into blocks that threads format at once, each kept as a piece made
  // room for once, from rowSize(i), the bytes a row is expected to take.
  template <typename RowSize, typename Row>
  void appendInParallel(std::size_t count, const RowSize& rowSize, const Row& row) {
    constexpr std::size_t kBlock = 1 << 15;
    const std::size_t blocks = (count + kBlock - 1) / kBlock;
    if (blocks <= 1) {
      for (std::size_t i = 0; i < count; ++i) row(out_, i);
      return;
    }
    chunks_.push_back(std::move(out_));
    std::vector<std::string> texts(blocks);
    printout::forEachInParallel(blocks, 1, [&](std::size_t b) {
      std::string& text = texts[b];
      const std::size_t end = std::min(count, (b + 1) * kBlock);
      std::size_t size = 0;
      for (std::size_t i = b * kBlock; i < end; ++i) size += rowSize(i);
      reserveLarge(text, size);
      for (std::size_t i = b * kBlock; i < end; ++i) row(text, i);
    });
    // The blocks stay pieces of their own: joining them would copy them all.
    for (std::string& text : texts) chunks_.push_back(std::move(text));
    out_ = std::string();
    out_.reserve(1 << 16);
  }

  std::string valueNamesTable(std::size_t attribute) const {
    return name("attribute_names") + "_" + std::to_string(attribute + 1);
  }

  std::size_t childAttribute(std::size_t node) const {
    const std::vector<Node>& nodes = tree_.nodes;
    return node + 1 < nodes.size() ? nodes[node + 1].attribute : 0;
  }

  void writeNames(const std::string& table, const std::vector<std::string>& names) {
    out_ += "\nstatic const char *const ";
    out_ += table;
    out_ += "[] = {\n";
    if (names.empty()) out_ += "    \"\"\n";
    for (std::size_t i = 0; i < names.size(); ++i) {
      out_ += "    ";
      appendStringLiteral(out_, names[i]);
      if (i + 1 < names.size()) out_ += ',';
      out_ += '\n';
    }
    out_ += "};\n";
  }

  void writeClear() {
    out_ += "\n/* Makes every attribute of *in missing. */\nstatic inline void ";
    out_ += prefix_;
    out_ += "_clear(struct ";
    out_ += prefix_;
    out_ += "_input *in) {\n";
    if (tree_.attributes.empty()) out_ += "    in->unused = 0;\n";
    for (std::size_t a = 0; a < tree_.attributes.size(); ++a) {
      out_ += "    in->";
      out_ += members_[a];
      out_ += tree_.attributes[a].numeric ? " = NAN;\n" : " = 0;\n";
    }
    out_ += "}\n";
  }

  void writeSet() {
    const std::string p(prefix_);
    // The index of `text` in `names`, plus 1; 0 when absent.
    out_ += "\nstatic inline int " + p + "_find(const char *const *names, int count, const char *text) {\n"
            "    int i;\n"
            "    for (i = 0; i < count; ++i) {\n"
            "        if (strcmp(names[i], text) == 0) return i + 1;\n"
            "    }\n"
            "    return 0;\n"
            "}\n";
    out_ += "\n/* Reads a decimal number as C writes one (no hex, inf or nan) into *out, the\n"
            " * same in every locale; \"?\" is missing. Returns 0, *out missing, for\n"
            " * anything else. */\n"
            "static inline int " + p + "_read_number(const char *text, double *out) {\n"
            "    const char *c = text;\n"
            "    const char *point = NULL;\n"
            "    const char *decimal;\n"
            "    char small[64];\n"
            "    char *copy = small;\n"
            "    char *end;\n"
            "    double value;\n"
            "    int digits = 0;\n"
            "    *out = NAN;\n"
            "    if (strcmp(text, \"\\?\") == 0) return 1;\n"
            "    if (*c == '+' || *c == '-') ++c;\n"
            "    for (; *c >= '0' && *c <= '9'; ++c) ++digits;\n"
            "    if (*c == '.') {\n"
            "        point = c;\n"
            "        for (++c; *c >= '0' && *c <= '9'; ++c) ++digits;\n"
            "    }\n"
            "    if (digits == 0) return 0;\n"
            "    if (*c == 'e' || *c == 'E') {\n"
            "        ++c;\n"
            "        if (*c == '+' || *c == '-') ++c;\n"
            "        if (!(*c >= '0' && *c <= '9')) return 0;\n"
            "        while (*c >= '0' && *c <= '9') ++c;\n"
            "    }\n"
            "    if (*c != '\\0') return 0;\n"
            "    /* strtod reads the locale's decimal point: put it where the '.' is. */\n"
            "    decimal = localeconv()->decimal_point;\n"
            "    if (point != NULL && strcmp(decimal, \".\") != 0) {\n"
            "        size_t before = (size_t)(point - text);\n"
            "        size_t length = strlen(decimal);\n"
            "        size_t size = strlen(text) + length;\n"
            "        if (size > sizeof small) {\n"
            "            copy = (char *)malloc(size);\n"
            "            if (copy == NULL) return 0;\n"
            "        }\n"
            "        memcpy(copy, text, before);\n"
            "        memcpy(copy + before, decimal, length);\n"
            "        strcpy(copy + before + length, point + 1);\n"
            "        value = strtod(copy, &end);\n"
            "        digits = *end == '\\0';\n"
            "        if (copy != small) free(copy);\n"
            "    } else {\n"
            "        value = strtod(text, &end);\n"
            "        digits = *end == '\\0';\n"
            "    }\n"
            "    if (!digits) return 0;\n"
            "    *out = value;\n"
            "    return 1;\n"
            "}\n";
    const std::size_t attributes = tree_.attributes.size();
    out_ += "\n/* Where each attribute lies in struct " + p + "_input, whether it is a number,\n"
            " * and the names of its values (code 1 first). */\n"
            "static const struct " + p + "_member {\n"
            "    size_t offset;\n"
            "    int numeric;\n"
            "    const char *const *values;\n"
            "    int count;\n"
            "} " + p + "_members[" + std::to_string(attributes > 0 ? attributes : 1) + "] = {\n";
    if (attributes == 0) out_ += "    {0, 0, NULL, 0}\n";
    for (std::size_t a = 0; a < attributes; ++a) {
      const printout::Attribute& attribute = tree_.attributes[a];
      out_ += "    {offsetof(struct " + p + "_input, " + members_[a] + "), ";
      if (attribute.numeric) {
        out_ += "1, NULL, 0}";
      } else {
        out_ += "0, " + valueNamesTable(a) + ", " + std::to_string(attribute.values.size()) + "}";
      }
      out_ += a + 1 < attributes ? ", " : "  ";
      appendComment(out_, attribute.name);
      out_ += '\n';
    }
    out_ += "};\n";
    out_ += "\n/* Sets the attribute named `attribute` (as printed) from `value`: a value as\n"
            " * printed, a number, or \"?\" for missing. Returns 1 when set; 0, the member\n"
            " * missing, when the value is not valid for it; 0 for an attribute the tree\n"
            " * does not test. */\n"
            "static inline int " + p + "_set(struct " + p + "_input *in, const char *attribute, const char *value) {\n"
            "    const int a = " + p + "_find(" + p + "_attribute_names, " + std::to_string(attributes) + ", attribute);\n"
            "    const struct " + p + "_member *m;\n"
            "    void *member;\n"
            "    if (a == 0) return 0;\n"
            "    m = &" + p + "_members[a - 1];\n"
            "    member = (char *)in + m->offset;\n"
            + setBody(p) + "}\n";
  }

  bool anyNumeric() const {
    for (const printout::Attribute& a : tree_.attributes) {
      if (a.numeric) return true;
    }
    return false;
  }

  bool anyNominal() const {
    for (const printout::Attribute& a : tree_.attributes) {
      if (!a.numeric) return true;
    }
    return false;
  }

  // A member is read or written as the kind it has; a header whose members
  // are all of one kind holds no access of the other, which a compiler
  // would find outside a small structure.
  std::string setBody(const std::string& p) const {
    std::string body;
    if (anyNumeric() && anyNominal()) body += "    if (m->numeric) return " + p + "_read_number(value, (double *)member);\n";
    if (anyNumeric() && !anyNominal()) return "    return " + p + "_read_number(value, (double *)member);\n";
    body += "    *(int *)member = " + p + "_find(m->values, m->count, value);\n"
            "    return *(int *)member != 0 || strcmp(value, \"\\?\") == 0;\n";
    return body;
  }

  std::string valueRead() const {
    if (anyNumeric() && anyNominal()) {
      return "    const double v = m->numeric ? *(const double *)member : (double)*(const int *)member;\n";
    }
    if (anyNumeric()) return "    const double v = *(const double *)member;\n";
    return "    const double v = (double)*(const int *)member;\n";
  }

  void writeClassify() {
    const std::string p(prefix_);
    const std::size_t classes = tree_.classes.size();
    const std::string k = std::to_string(classes);
    out_ += "\n/* The child of node n whose test holds for *in, or 0 when none does (the value\n"
            " * is missing, or no branch has it). */\n"
            "static inline " + index_ + " " + p + "_branch(const struct " + p + "_input *in, " + index_ + " n) {\n"
            "    const struct " + p + "_member *m = &" + p + "_members[" + p + "_nodes[n].attribute - 1];\n"
            "    const void *member = (const char *)in + m->offset;\n"
            + valueRead() +
            "    " + index_ + " c;\n"
            "    for (c = (" + index_ + ")(n + 1); c != 0; c = " + p + "_nodes[c].next) {\n"
            "        const double t = " + p + "_nodes[c].value;\n"
            "        switch (" + p + "_nodes[c].test) {\n"
            "        case 0: if (v == t) return c; break;\n"
            "        case 1: if (v <= t) return c; break;\n"
            "        case 2: if (v > t) return c; break;\n"
            "        case 3: if (v < t) return c; break;\n"
            "        default: if (v >= t) return c; break;\n"
            "        }\n"
            "    }\n"
            "    return 0;\n"
            "}\n";
    out_ += "\n/* Adds to sums what the subtree of node n gives x with path weight p: down\n"
            " * the branch whose test holds, or where none does, down every branch with\n"
            " * its share of the training weight. */\n"
            "static inline void " + p + "_spread(const struct " + p + "_input *in, " + index_ + " n, double p, double *sums) {\n"
            "    for (;;) {\n"
            "        const struct " + p + "_node *node = &" + p + "_nodes[n];\n"
            "        " + index_ + " c;\n"
            "        if (node->attribute == 0) {\n"
            "            const struct " + p + "_leaf *leaf = &" + p + "_leaves[node->leaf];\n"
            "            if (leaf->distribution != 0) {\n"
            "                const double *d = " + p + "_distribution[leaf->distribution - 1];\n"
            "                int k;\n"
            "                for (k = 0; k < " + k + "; ++k) sums[k] += p * d[k + 1] / d[0];\n"
            "            } else {\n"
            "                sums[leaf->printed - 1] += p * leaf->right / leaf->total;\n" +
            (classes == 2 ? "                sums[2 - leaf->printed] += p * leaf->wrong / leaf->total;\n" : "") +
            "            }\n"
            "            return;\n"
            "        }\n"
            "        c = " + p + "_branch(in, n);\n"
            "        if (c == 0) {\n"
            "            " + index_ + " last = (" + index_ + ")(n + 1);\n"
            "            double count = 0;\n"
            "            for (c = last; c != 0; c = " + p + "_nodes[c].next) {\n"
            "                last = c;\n"
            "                count += 1;\n"
            "            }\n"
            "            for (c = (" + index_ + ")(n + 1); c != last; c = " + p + "_nodes[c].next) {\n"
            "                " + p + "_spread(in, c, node->weight != 0 ? p * " + p + "_nodes[c].weight / node->weight : p / count, sums);\n"
            "            }\n"
            "            p = node->weight != 0 ? p * " + p + "_nodes[last].weight / node->weight : p / count;\n"
            "            c = last;\n"
            "        }\n"
            "        n = c;\n"
            "    }\n"
            "}\n";
    out_ += "\n/* The class code of *in: 1.. in declared order (" + p + "_class_...). */\n"
            "static inline int " + p + "_classify(const struct " + p + "_input *in) {\n";
    if (classes == 0) {
      out_ += "    (void)in;\n    return 0;\n}\n";
      return;
    }
    out_ += "    double sums[" + k + "];\n"
            "    " + index_ + " n = 0;\n"
            "    int k;\n"
            "    int best = 0;\n";
    out_ += "    /* With every value on the way known, one leaf decides. */\n"
            "    while (" + p + "_nodes[n].attribute != 0) {\n"
            "        const " + index_ + " c = " + p + "_branch(in, n);\n"
            "        if (c == 0) break;\n"
            "        n = c;\n"
            "    }\n"
            "    if (" + p + "_nodes[n].attribute == 0) return " + p + "_nodes[n].prediction;\n"
            "    for (k = 0; k < " + k + "; ++k) sums[k] = 0;\n"
            "    " + p + "_spread(in, n, 1.0, sums);\n"
            "    for (k = 1; k < " + k + "; ++k) {\n"
            "        if (sums[k] > sums[best]) best = k;\n"
            "    }\n"
            "    return best + 1;\n"
            "}\n";
  }

  void writeClassName() {
    const std::string p(prefix_);
    out_ += "\n/* The class of `code` as printed; \"\" for 0 or a code out of range. */\n"
            "static inline const char *" + p + "_class_name(int code) {\n"
            "    return code >= 1 && code <= " + std::to_string(tree_.classes.size()) + " ? " + p +
            "_class_names[code - 1] : \"\";\n"
            "}\n";
  }

  const DecisionTree& tree_;
  std::string_view prefix_;
  std::string_view source_;
  Distributions weights_;
  std::vector<std::string> chunks_;  // the text before out_
  std::string out_;
  std::string guard_;
  std::string index_;
  IdentifierSet fileScope_;
  IdentifierSet memberNames_;
  std::vector<std::string> classConstants_;
  std::vector<std::string> members_;
  std::vector<std::vector<std::string>> valueConstants_;
};

}  // namespace

std::vector<std::string> writeClassifierHeaderPieces(const printout::DecisionTree& tree, std::string_view prefix,
                                                      std::string_view sourceName) {
  return Writer(tree, prefix, sourceName).write();
}

std::string writeClassifierHeader(const printout::DecisionTree& tree, std::string_view prefix,
                                  std::string_view sourceName) {
  const std::vector<std::string> pieces = writeClassifierHeaderPieces(tree, prefix, sourceName);
  std::size_t size = 0;
  for (const std::string& piece : pieces) size += piece.size();
  std::string header;
  header.reserve(size);
  for (const std::string& piece : pieces) header += piece;
  return header;
}

}  // namespace quorvane::classifier
