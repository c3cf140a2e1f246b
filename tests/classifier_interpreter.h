#ifndef QUORVANE_TESTS_CLASSIFIER_INTERPRETER_H
#define QUORVANE_TESTS_CLASSIFIER_INTERPRETER_H

// An interpreter of pruned-tree printouts for the tests, written apart from
// the program and sharing no code with it: it reads a printout into a tree of
// its own and classifies rows with it as the learner does, so that a header
// the program writes can be checked answer by answer.
//
// The printout: optional `Options:` lines or a run's information up to the
// model's heading, a title with a rule under it (or the tree cut out alone),
// the tree up to its first blank line, and after it perhaps a confusion
// matrix (`  0 49  1 |  b = Iris-versicolor`), which gives the order of the
// classes; classes no matrix names follow in order of first appearance. A
// tree line is level markers (`|   ` each), then the attribute up to the
// first operator with a space on each side, then the value, then, for a
// leaf, its class and counts. Two layouts:
//
//   pruned    `ATTR <= 2.5: CLASS (W)` or `(W/E)`; tests = != <= >; a rule
//             of `-` under the title; a one-leaf tree `: CLASS (W/E)`
//   held-out  `ATTR < 2.5 : CLASS (W/E) [HW/HE]`, the brackets on every leaf
//             or on none; tests = < >=; a rule of `=`; ` : CLASS (W/E)`
//
// What a leaf gives: its printed class W - E (plus HW - HE) and, in a tree of
// two classes, the other class E (plus HE), each over the leaf's weight W
// (plus HW); with more classes the errors go to no class named, and are split
// equally among the leaf's other classes. A leaf of no weight
// gives what its nearest enclosing node of some weight holds in all, over
// that node's weight, or, when no node holds any, its printed class alone.
//
// A row goes down the branch whose test holds (`<=` of the pruned layout
// holds when value - split < 1e-6 too, and `>` when that `<=` does not; `!=`
// holds for any known value but its own, values never printed included). Where
// no test holds (the value missing, or a known value no branch of the node
// names), the row goes down every branch with path weight p times the
// branch's share, W(branch) / W(node) (W of the held-out layout: the growing
// weight only; equal shares when the node weighs nothing), and a leaf adds p
// times what it gives. A row that reaches one leaf gets that leaf's
// distribution and class: the printed class (pruned) or the first largest of
// what the leaf gives (held-out). Otherwise the sums decide: the first class
// whose sum exceeds the best so far by more than 1e-6 (pruned), or the first
// largest sum (held-out).
//
// The sums are doubles computed as the header computes them: the path weight
// times the share at each node where the row spreads, a leaf's part as that
// weight times the leaf's share of a class, the parts of a node's branches
// summed branch by branch; so that equal sums are equal here exactly when
// they are equal in the header.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::testing::interpreter {

/// One printed test and what lies under it: a leaf or a node of branches.
struct Branch {
  std::string attribute;
  std::string op;     ///< "=", "!=", "<=", ">", "<", ">="; empty for a tree that is one leaf
  std::string value;  ///< as printed
  double number = 0;  ///< the value of a numeric test
  bool isLeaf = false;
  std::string leafClass;
  double w = 0, e = 0, hw = 0, he = 0;  ///< the leaf's counts; absent parts 0
  std::vector<Branch> children;         ///< the node under an inner branch
  std::vector<double> distribution;     ///< a leaf's, in class-code order
  int classCode = 0;                    ///< a leaf's class for a row that reaches it alone
  double weight = 0;                    ///< W under this branch
};

/// What an attribute is set to: missing, a nominal value, or a number.
struct Value {
  bool missing = true;
  std::string nominal;
  double number = NAN;
};

using Input = std::map<std::string, Value>;  ///< attributes not in it are missing

struct Answer {
  int code = 0;                      ///< 1-based class code
  std::vector<double> distribution;  ///< NAME_distribution, per class code - 1
  bool alone = false;                ///< one leaf reached, with every value on the way known
};

enum class Layout { Pruned, HeldOut };

/// A printout read: its tree, its classes in declared order, its attributes.
class Model {
 public:
  /// Reads `text`. error() says why it could not, and is "" on success.
  explicit Model(std::string_view text) { read(text); }
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;

  const std::string& error() const { return error_; }
  Layout layout() const { return layout_; }
  const std::vector<std::string>& classes() const { return classes_; }
  /// Every attribute tested, in order of first occurrence.
  const std::vector<std::string>& attributes() const { return attributes_; }
  bool isNumeric(const std::string& attribute) const { return numeric_.count(attribute) != 0 && numeric_.at(attribute); }
  /// A nominal attribute's values in order of first occurrence.
  const std::vector<std::string>& values(const std::string& attribute) const { return values_.at(attribute); }
  /// A numeric attribute's split points as printed, in order of first occurrence.
  const std::vector<std::string>& splits(const std::string& attribute) const { return values_.at(attribute); }
  bool hasAttribute(const std::string& attribute) const { return numeric_.count(attribute) != 0; }
  /// Whether a nominal attribute takes values the tree never prints (it has a `!=` test).
  bool takesOtherValues(const std::string& attribute) const { return otherValues_.count(attribute) != 0; }

  /// NAME_set: sets `attribute` of `input` from `text`; returns 1 when set, 0
  /// when the attribute is not in the tree (nothing changes) or the text is no
  /// value for it (the attribute becomes missing). "?" sets it missing.
  int set(Input& input, const std::string& attribute, const std::string& text) const {
    if (!hasAttribute(attribute)) return 0;
    Value& value = input[attribute];
    value = Value{};
    if (text == "?") return 1;
    if (isNumeric(attribute)) {
      if (!isCNumber(text)) return 0;
      value.missing = false;
      value.number = std::strtod(text.c_str(), nullptr);
      return 1;
    }
    const std::vector<std::string>& known = values_.at(attribute);
    if (std::find(known.begin(), known.end(), text) == known.end() && !takesOtherValues(attribute)) return 0;
    value.missing = false;
    value.nominal = text;
    return 1;
  }

  /// NAME_classify and NAME_distribution.
  Answer classify(const Input& input) const {
    Answer answer;
    const std::vector<Branch>* node = &top_;
    for (;;) {
      if (node->size() == 1 && node->front().op.empty()) {  // the tree that is one leaf
        return alone(node->front());
      }
      const Branch* taken = branchTaken(*node, input);
      if (taken == nullptr) break;
      if (taken->isLeaf) return alone(*taken);
      node = &taken->children;
    }
    answer.distribution = parts(*node, input, 1.0);
    const std::vector<double>& sums = answer.distribution;
    std::size_t best = 0;
    for (std::size_t k = 1; k < sums.size(); ++k) {
      if (sums[k] - sums[best] > tieMargin()) best = k;
    }
    answer.code = layout_ == Layout::HeldOut && !(sums[best] > 0) ? 0 : static_cast<int>(best) + 1;
    return answer;
  }

  /// The class name of a code as NAME_class_name gives it: "" out of range.
  std::string className(int code) const {
    return code >= 1 && static_cast<std::size_t>(code) <= classes_.size() ? classes_[static_cast<std::size_t>(code) - 1] : "";
  }

  /// A number as C writes a decimal constant: an optional sign, digits with
  /// an optional point among or after them (`1.5`, `1.`, `.5`, at least one
  /// digit), an optional exponent.
  static bool isCNumber(std::string_view text) {
    std::size_t i = 0;
    auto digits = [&] {
      const std::size_t start = i;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
      return i > start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool any = digits();
    if (i < text.size() && text[i] == '.') {
      ++i;
      any = digits() || any;
    }
    if (!any) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      if (!digits()) return false;
    }
    return i == text.size();
  }

 private:
  struct Line {
    std::size_t level = 0;
    Branch branch;
  };

  double tieMargin() const { return layout_ == Layout::Pruned ? 1e-6 : 0.0; }
  double splitTolerance() const { return layout_ == Layout::Pruned ? 1e-6 : 0.0; }

  // A count's inside: "N", or "N/M" (required with `pair`).
  static bool readCount(std::string_view text, bool pair, double& first, double& second) {
    const std::size_t slash = text.find('/');
    if (pair && slash == std::string_view::npos) return false;
    const std::string_view a = text.substr(0, slash);
    const std::string_view b = slash == std::string_view::npos ? std::string_view("0") : text.substr(slash + 1);
    if (!isCNumber(a) || !isCNumber(b)) return false;
    first = std::strtod(std::string(a).c_str(), nullptr);
    second = std::strtod(std::string(b).c_str(), nullptr);
    return true;
  }

  // Reads the leaf at the end of `text` into `b`: `: CLASS (W/E)` (pruned) or
  // ` : CLASS (W/E) [HW/HE]` (held-out). Returns the text before it, or
  // nothing when `text` ends in no leaf.
  std::optional<std::string_view> readLeaf(std::string_view text, Branch& b) const {
    const bool heldOut = layout_ == Layout::HeldOut;
    std::string_view rest = text;
    double hw = 0, he = 0;
    if (heldOut && !rest.empty() && rest.back() == ']') {
      const std::size_t open = rest.rfind('[');
      if (open == std::string_view::npos || open < 1 || rest[open - 1] != ' ' ||
          !readCount(rest.substr(open + 1, rest.size() - open - 2), true, hw, he)) {
        return std::nullopt;
      }
      rest = rest.substr(0, open - 1);
    }
    if (rest.empty() || rest.back() != ')') return std::nullopt;
    const std::size_t open = rest.rfind('(');
    double w = 0, e = 0;
    if (open == std::string_view::npos || open < 1 || rest[open - 1] != ' ' ||
        !readCount(rest.substr(open + 1, rest.size() - open - 2), heldOut, w, e)) {
      return std::nullopt;
    }
    const std::string_view before = rest.substr(0, open - 1);
    const std::string_view separator = heldOut ? " : " : ": ";
    const std::size_t colon = before.rfind(separator);
    if (colon == std::string_view::npos || colon + separator.size() >= before.size()) return std::nullopt;
    b.isLeaf = true;
    b.leafClass = std::string(before.substr(colon + separator.size()));
    b.w = w, b.e = e, b.hw = hw, b.he = he;
    return before.substr(0, colon);
  }

  // Reads `text` (one line) as a tree line: level markers, then the
  // attribute up to the first operator, then the value up to the leaf, if
  // the line ends in one.
  std::optional<Line> readLine(std::string_view text) const {
    Line line;
    while (text.substr(0, 4) == "|   ") {
      text.remove_prefix(4);
      ++line.level;
    }
    Branch& b = line.branch;
    const std::string_view alone = layout_ == Layout::HeldOut ? " : " : ": ";
    if (line.level == 0 && text.substr(0, alone.size()) == alone) {  // the tree that is one leaf
      const std::optional<std::string_view> before = readLeaf(text, b);
      if (before && before->empty()) return line;
      return std::nullopt;
    }
    const std::vector<std::string_view> operators =
        layout_ == Layout::Pruned ? std::vector<std::string_view>{"=", "!=", "<=", ">"}
                                  : std::vector<std::string_view>{"=", "<", ">="};
    std::size_t at = std::string_view::npos;
    std::string_view op;
    for (std::size_t i = 1; i < text.size() && at == std::string_view::npos; ++i) {
      if (text[i - 1] != ' ') continue;
      for (const std::string_view candidate : operators) {
        if (text.substr(i, candidate.size()) == candidate && text.substr(i + candidate.size(), 1) == " ") {
          at = i, op = candidate;
        }
      }
    }
    if (at == std::string_view::npos) return std::nullopt;
    b.attribute = std::string(text.substr(0, at - 1));
    b.op = std::string(op);
    const std::string_view rest = text.substr(at + op.size() + 1);
    b.value = std::string(readLeaf(rest, b).value_or(rest));
    if (b.value.empty()) return std::nullopt;
    if (b.op != "=" && b.op != "!=") {
      if (!isCNumber(b.value)) return std::nullopt;
      b.number = std::strtod(b.value.c_str(), nullptr);
    }
    return line;
  }

  static std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // a printout saved with CR LF
      lines.push_back(line);
      if (end == std::string_view::npos) break;
      text.remove_prefix(end + 1);
    }
    return lines;
  }

  static bool isBlank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

  static bool isRule(std::string_view line) {
    return line.size() >= 3 && (line[0] == '-' || line[0] == '=') &&
           line.find_first_not_of(line[0]) == std::string_view::npos;
  }

  // The class of a confusion matrix row (`  0 49  1 |  b = Iris-versicolor`:
  // numbers, a bar, a label, " = ", the class to the end of the line), or
  // nothing when the line is none.
  static std::optional<std::string> matrixRowClass(std::string_view line) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    bool anyDigit = false;
    for (std::size_t i = 0; i < bar; ++i) {
      const char c = line[i];
      if (c >= '0' && c <= '9') anyDigit = true;
      else if (c != ' ' && c != '\t' && c != '.') return std::nullopt;
    }
    std::size_t i = bar + 1;
    while (i < line.size() && line[i] == ' ') ++i;
    const std::size_t label = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (!anyDigit || i == label || line.substr(i, 3) != " = ") return std::nullopt;
    return std::string(line.substr(i + 3));
  }

  // The layout of a tree cut out without its title: the first numeric
  // operator tells, or else the first leaf.
  Layout layoutOfCutTree(const std::vector<std::string_view>& lines, std::size_t first) {
    for (std::size_t i = first; i < lines.size() && !isBlank(lines[i]); ++i) {
      for (const char* op : {" < ", " >= "}) {
        if (lines[i].find(op) != std::string_view::npos) return Layout::HeldOut;
      }
      for (const char* op : {" <= ", " > ", " != "}) {
        if (lines[i].find(op) != std::string_view::npos) return Layout::Pruned;
      }
    }
    for (std::size_t i = first; i < lines.size() && !isBlank(lines[i]); ++i) {
      std::string_view content = lines[i];
      while (content.substr(0, 4) == "|   ") content.remove_prefix(4);
      layout_ = Layout::HeldOut;
      Branch leaf;
      if (readLeaf(content, leaf)) return Layout::HeldOut;
      layout_ = Layout::Pruned;
      if (readLeaf(content, leaf)) return Layout::Pruned;
    }
    return Layout::Pruned;
  }

  void read(std::string_view text) {
    const std::vector<std::string_view> lines = splitLines(text);
    std::size_t i = 0;
    // A run's information ends at the model's heading.
    if (std::find(lines.begin(), lines.end(), "=== Run information ===") != lines.end()) {
      while (i < lines.size() && lines[i].substr(0, 20) != "=== Classifier model") ++i;
      ++i;
    }
    while (i < lines.size() && (isBlank(lines[i]) || lines[i].substr(0, 8) == "Options:")) ++i;
    if (i + 1 < lines.size() && isRule(lines[i + 1])) {
      layout_ = lines[i + 1][0] == '-' ? Layout::Pruned : Layout::HeldOut;
      i += 2;
      while (i < lines.size() && isBlank(lines[i])) ++i;
    } else {
      layout_ = layoutOfCutTree(lines, i);
    }
    std::vector<Line> tree;
    for (; i < lines.size() && !isBlank(lines[i]); ++i) {
      std::optional<Line> line = readLine(lines[i]);
      if (!line) {
        error_ = "cannot read tree line '" + std::string(lines[i]) + "'";
        return;
      }
      tree.push_back(std::move(*line));
    }
    if (tree.empty()) {
      error_ = "no tree";
      return;
    }
    for (; i < lines.size(); ++i) {
      std::optional<std::string> row = matrixRowClass(lines[i]);
      if (row) {
        if (std::find(classes_.begin(), classes_.end(), *row) == classes_.end()) classes_.push_back(*row);
      } else if (!classes_.empty()) {
        break;
      }
    }

    // Nodes from levels; every line is a branch of the node open at its level.
    std::vector<std::vector<Branch>*> open{&top_};
    for (std::size_t n = 0; n < tree.size(); ++n) {
      Line& line = tree[n];
      if (line.level + 1 > open.size()) {
        error_ = "level jump at tree line " + std::to_string(n + 1);
        return;
      }
      open.resize(line.level + 1);
      std::vector<Branch>& node = *open.back();
      if (line.branch.op.empty() && (n != 0 || tree.size() != 1)) {
        error_ = "leaf without a test inside a tree";
        return;
      }
      if (!node.empty() && node.front().attribute != line.branch.attribute) {
        error_ = "two attributes at one node, tree line " + std::to_string(n + 1);
        return;
      }
      node.push_back(std::move(line.branch));
      open.push_back(&node.back().children);
    }
    if (!finish(top_)) return;
    for (const std::string& name : classesInTree_) {
      if (std::find(classes_.begin(), classes_.end(), name) == classes_.end()) classes_.push_back(name);
    }
    prepare(top_, {});
  }

  // Records attributes, values and classes in order of first occurrence and
  // checks that every test has a leaf or a node under it.
  bool finish(std::vector<Branch>& node) {
    for (Branch& b : node) {
      if (!b.op.empty()) {
        const bool numeric = b.op != "=" && b.op != "!=";
        if (numeric_.count(b.attribute) == 0) {
          numeric_[b.attribute] = numeric;
          attributes_.push_back(b.attribute);
          values_[b.attribute];
        } else if (numeric_[b.attribute] != numeric) {
          error_ = "attribute '" + b.attribute + "' tested both ways";
          return false;
        }
        if (seenValues_[b.attribute].insert(b.value).second) values_[b.attribute].push_back(b.value);
        if (b.op == "!=") otherValues_.insert(b.attribute);
      }
      if (b.isLeaf) {
        if (!b.children.empty()) {
          error_ = "lines under a leaf";
          return false;
        }
        if (std::find(classesInTree_.begin(), classesInTree_.end(), b.leafClass) == classesInTree_.end()) {
          classesInTree_.push_back(b.leafClass);
        }
      } else {
        if (b.children.empty()) {
          error_ = "test without leaf or node";
          return false;
        }
        if (!finish(b.children)) return false;
      }
    }
    return true;
  }

  std::size_t classIndex(const std::string& name) const {
    return static_cast<std::size_t>(std::find(classes_.begin(), classes_.end(), name) - classes_.begin());
  }

  // What a leaf's counts give each class, and its weight in all (the
  // held-out rows included).
  struct Counts {
    std::vector<double> classes;
    double total = 0;
  };

  Counts leafCounts(const Branch& leaf) const {
    Counts counts;
    counts.classes.assign(classes_.size(), 0.0);
    const std::size_t k = classIndex(leaf.leafClass);
    counts.classes[k] = (leaf.w - leaf.e) + (leaf.hw - leaf.he);
    if (classes_.size() == 2) counts.classes[1 - k] = leaf.e + leaf.he;
    counts.total = leaf.w + leaf.hw;
    return counts;
  }

  // What the leaves under a node hold together; sets each branch's weight,
  // the growing weight W under it.
  Counts gather(std::vector<Branch>& node) const {
    Counts sum;
    sum.classes.assign(classes_.size(), 0.0);
    for (Branch& b : node) {
      Counts below;
      if (b.isLeaf) {
        below = leafCounts(b);
        b.weight = b.w;
      } else {
        below = gather(b.children);
        b.weight = 0;
        for (const Branch& c : b.children) b.weight += c.weight;
      }
      for (std::size_t k = 0; k < sum.classes.size(); ++k) sum.classes[k] += below.classes[k];
      sum.total += below.total;
    }
    return sum;
  }

  static std::vector<double> over(const std::vector<double>& counts, double total) {
    std::vector<double> shares;
    for (const double count : counts) shares.push_back(count / total);
    return shares;
  }

  // Gives every leaf its distribution and class; a leaf of no weight takes
  // the nearest enclosing node's that holds some, or its printed class alone.
  void prepare(std::vector<Branch>& node, std::vector<Counts> enclosing) {
    enclosing.push_back(gather(node));
    for (Branch& b : node) {
      if (!b.isLeaf) {
        prepare(b.children, enclosing);
        continue;
      }
      const Counts own = leafCounts(b);
      if (own.total > 0) {
        b.distribution = over(own.classes, own.total);
      } else {
        const auto weighed =
            std::find_if(enclosing.rbegin(), enclosing.rend(), [](const Counts& c) { return c.total > 0; });
        if (weighed != enclosing.rend()) {
          b.distribution = over(weighed->classes, weighed->total);
        } else {
          b.distribution.assign(classes_.size(), 0.0);
          b.distribution[classIndex(b.leafClass)] = 1;
        }
      }
      b.classCode = static_cast<int>(classIndex(b.leafClass)) + 1;
      if (layout_ == Layout::HeldOut) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < b.distribution.size(); ++k) {
          if (b.distribution[k] > b.distribution[best]) best = k;
        }
        b.classCode = static_cast<int>(best) + 1;
      }
      shareRest(b.distribution, classIndex(b.leafClass));
    }
  }

  // With more than two classes, what the counts give no class (a leaf's
  // errors) is split equally among the classes but the leaf's own, so that
  // the distribution sums to 1.
  void shareRest(std::vector<double>& distribution, std::size_t own) const {
    if (distribution.size() <= 2) return;
    double sum = 0;
    for (const double p : distribution) sum += p;
    const double rest = 1 - sum;
    if (sum <= 0 || rest <= 1e-9) return;
    for (std::size_t k = 0; k < distribution.size(); ++k) {
      if (k != own) distribution[k] += rest / static_cast<double>(distribution.size() - 1);
    }
  }

  bool holds(const Branch& b, const Value& v) const {
    if (v.missing) return false;
    if (b.op == "=") return v.nominal == b.value;
    if (b.op == "!=") return v.nominal != b.value;
    const bool atMost = v.number <= b.number || v.number - b.number < splitTolerance();
    if (b.op == "<=") return atMost;
    if (b.op == ">") return !atMost;
    if (b.op == "<") return v.number < b.number;
    return v.number >= b.number;
  }

  // The branch of `node` whose test holds for the row, or none.
  const Branch* branchTaken(const std::vector<Branch>& node, const Input& input) const {
    const auto given = input.find(node.front().attribute);
    if (given == input.end()) return nullptr;
    for (const Branch& b : node) {
      if (holds(b, given->second)) return &b;
    }
    return nullptr;
  }

  static Answer alone(const Branch& leaf) {
    Answer answer;
    answer.code = leaf.classCode;
    answer.distribution = leaf.distribution;
    answer.alone = true;
    return answer;
  }

  // What the subtree `node` gives each class for a row of path weight p.
  std::vector<double> parts(const std::vector<Branch>& node, const Input& input, double p) const {
    if (const Branch* taken = branchTaken(node, input)) return partsOf(*taken, input, p);
    double weight = 0;
    for (const Branch& b : node) weight += b.weight;
    std::vector<double> sums(classes_.size(), 0.0);
    for (const Branch& b : node) {
      const double share = weight != 0 ? b.weight / weight : 1.0 / static_cast<double>(node.size());
      const std::vector<double> part = partsOf(b, input, p * share);
      for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += part[k];
    }
    return sums;
  }

  std::vector<double> partsOf(const Branch& b, const Input& input, double p) const {
    if (!b.isLeaf) return parts(b.children, input, p);
    std::vector<double> part;
    for (const double share : b.distribution) part.push_back(p * share);
    return part;
  }

  std::string error_;
  Layout layout_ = Layout::Pruned;
  std::vector<Branch> top_;
  std::vector<std::string> classes_;
  std::vector<std::string> classesInTree_;
  std::vector<std::string> attributes_;
  std::map<std::string, bool> numeric_;
  std::map<std::string, std::vector<std::string>> values_;
  std::map<std::string, std::set<std::string>> seenValues_;
  std::set<std::string> otherValues_;
};

}  // namespace quorvane::testing::interpreter

#endif
