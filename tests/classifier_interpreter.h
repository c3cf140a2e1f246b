#ifndef QUORVANE_TESTS_CLASSIFIER_INTERPRETER_H
#define QUORVANE_TESTS_CLASSIFIER_INTERPRETER_H

// An interpreter of tree printouts for the tests, written apart from the
// program and sharing no code with it: it reads a printout into a tree of its
// own and classifies inputs with it, so that a header the program writes can
// be checked answer by answer.
//
// The printout: the tree is the first block of tree lines, from the first
// one at the top level (an Options line is none) to the first line that is
// none; a tree line is level markers (`|` and spaces each), then the
// attribute up to the first of = <= > < >= between spaces, then the value up
// to the last `: ` followed by a class and a count at the end of the line,
// if there is one: `: CLASS (W)` or `: CLASS (W/E)` (space before the colon
// optional), optionally followed by `[HW]` or `[HW/HE]`. A tree that is one
// leaf is `: CLASS (W...)` alone. A confusion matrix after the tree
// (`  0 49  1 |  b = Iris-versicolor`) gives the order of the classes.
//
// Classifying: each leaf gives its printed class (W - E) + (HW - HE) and, in a
// tree of two classes, the other class E + HE; a leaf with nothing takes what
// its node (then its node's parent, and so on) holds in all; an attribute that
// is missing, or has a value none of the node's tests takes, sends the input
// down every branch with that branch's share of the training weight W. The
// class with the largest sum wins, ties going to the class declared first.
//
// Sums are doubles added in the order the tree is printed, shares taken as
// (p * W) / W(node) and a leaf's part as (p * D) / sum(D), so that equal
// sums are equal here exactly when they are equal in the header.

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
  std::string op;     ///< "=", "<=", ">", "<", ">="; empty for a tree that is one leaf
  std::string value;  ///< as printed
  double number = 0;  ///< the value of a numeric test
  bool isLeaf = false;
  std::string leafClass;
  double w = 0, e = 0, hw = 0, he = 0;  ///< the leaf's counts; absent parts 0
  std::vector<Branch> children;         ///< the node under an inner branch
  std::vector<double> distribution;     ///< a leaf's, after an empty leaf took its node's
  double weight = 0;                    ///< training weight under this branch
};

/// What an attribute is set to: missing, a nominal value, or a number.
struct Value {
  bool missing = true;
  std::string nominal;
  double number = NAN;
};

using Input = std::map<std::string, Value>;  ///< attributes not in it are missing

struct Answer {
  int code = 0;                ///< 1-based class code; 0 for a tree without classes
  std::vector<double> sums;  ///< per class code - 1
};

/// A printout read: its tree, its classes in declared order, its attributes.
class Model {
 public:
  /// Reads `text`. error() says why it could not, and is "" on success.
  explicit Model(std::string_view text) { read(text); }
  Model(const Model&) = delete;  // the value indexes point into the tree
  Model& operator=(const Model&) = delete;

  const std::string& error() const { return error_; }
  const std::vector<std::string>& classes() const { return classes_; }
  /// Every attribute tested, in order of first occurrence.
  const std::vector<std::string>& attributes() const { return attributes_; }
  bool isNumeric(const std::string& attribute) const { return numeric_.count(attribute) != 0 && numeric_.at(attribute); }
  /// A nominal attribute's values in order of first occurrence.
  const std::vector<std::string>& values(const std::string& attribute) const { return values_.at(attribute); }
  /// A numeric attribute's split points as printed, in order of first occurrence.
  const std::vector<std::string>& splits(const std::string& attribute) const { return values_.at(attribute); }
  bool hasAttribute(const std::string& attribute) const { return numeric_.count(attribute) != 0; }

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
    for (const std::string& known : values_.at(attribute)) {
      if (known == text) {
        value.missing = false;
        value.nominal = text;
        return 1;
      }
    }
    return 0;
  }

  /// NAME_classify.
  Answer classify(const Input& input) const {
    Answer answer;
    answer.sums.assign(classes_.size(), 0.0);
    walk(top_, input, 1.0, answer.sums);
    double best = 0;
    for (std::size_t k = 0; k < answer.sums.size(); ++k) {
      if (answer.code == 0 || answer.sums[k] > best) {
        best = answer.sums[k];
        answer.code = static_cast<int>(k) + 1;
      }
    }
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

  // A count's inside: "N" or "N/M".
  static bool readCount(std::string_view text, double& first, double& second) {
    const std::size_t slash = text.find('/');
    const std::string_view a = text.substr(0, slash);
    const std::string_view b = slash == std::string_view::npos ? std::string_view("0") : text.substr(slash + 1);
    if (!isCNumber(a) || !isCNumber(b)) return false;
    first = std::strtod(std::string(a).c_str(), nullptr);
    second = std::strtod(std::string(b).c_str(), nullptr);
    return true;
  }

  // Reads `text` (one line) as a tree line.
  // Reads the leaf at the end of `text` (`: CLASS (W/E) [HW/HE]`, the space
  // before the colon optional) into `b`; returns the text before it, or
  // nothing when `text` ends in no leaf.
  static std::optional<std::string_view> readLeaf(std::string_view text, Branch& b) {
    std::string_view rest = text;
    double hw = 0, he = 0;
    if (!rest.empty() && rest.back() == ']') {
      const std::size_t open = rest.rfind('[');
      if (open != std::string_view::npos && readCount(rest.substr(open + 1, rest.size() - open - 2), hw, he)) {
        rest = rest.substr(0, open);
        if (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
      }
    }
    if (rest.empty() || rest.back() != ')') return std::nullopt;
    const std::size_t open = rest.rfind('(');
    double w = 0, e = 0;
    if (open == std::string_view::npos || open < 1 || rest[open - 1] != ' ' ||
        !readCount(rest.substr(open + 1, rest.size() - open - 2), w, e)) {
      return std::nullopt;
    }
    const std::string_view before = rest.substr(0, open - 1);
    const std::size_t colon = before.rfind(": ");
    if (colon == std::string_view::npos || colon + 2 >= before.size()) return std::nullopt;
    b.isLeaf = true;
    b.leafClass = std::string(before.substr(colon + 2));
    b.w = w, b.e = e, b.hw = hw, b.he = he;
    std::string_view value = before.substr(0, colon);
    if (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return value;
  }

  // Reads `text` (one line) as a tree line: level markers, then the
  // attribute up to the first operator, then the value up to the leaf, if
  // the line ends in one.
  static std::optional<Line> readLine(std::string_view text) {
    Line line;
    while (text.size() >= 2 && text[0] == '|' && text[1] == ' ') {
      std::size_t i = 1;
      while (i < text.size() && text[i] == ' ') ++i;
      text.remove_prefix(i);
      ++line.level;
    }
    Branch& b = line.branch;
    if (!text.empty() && text[0] == ':') {  // the tree that is one leaf
      Branch leaf;
      const std::optional<std::string_view> before = readLeaf(text, leaf);
      if (before && before->empty()) {
        b = std::move(leaf);
        return line;
      }
    }
    static const char* const kOperators[] = {" = ", " <= ", " > ", " < ", " >= "};
    std::size_t at = std::string_view::npos;
    std::string_view op;
    for (const char* candidate : kOperators) {
      const std::size_t found = text.find(candidate);
      if (found < at) at = found, op = candidate;
    }
    if (at == std::string_view::npos || at == 0) return std::nullopt;
    b.attribute = std::string(text.substr(0, at));
    b.op = std::string(op.substr(1, op.size() - 2));
    const std::string_view rest = text.substr(at + op.size());
    b.value = std::string(readLeaf(rest, b).value_or(rest));  // may be empty
    if (b.op != "=") {
      if (!isCNumber(b.value)) return std::nullopt;
      b.number = std::strtod(b.value.c_str(), nullptr);
    }
    return line;
  }

  static std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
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

  void read(std::string_view text) {
    const std::vector<std::string_view> lines = splitLines(text);
    // The tree starts at the first line that is a tree line at the top level;
    // an "Options: ..." line is none, nor a line starting with a colon but the
    // tree that is one leaf.
    auto starts = [](std::string_view line) {
      if (line.empty() || line[0] == ' ' || line[0] == '\t' || line[0] == '|' || line.substr(0, 8) == "Options:") {
        return false;
      }
      const std::optional<Line> read = readLine(line);
      return read.has_value() && (line[0] != ':' || read->branch.op.empty());
    };
    std::size_t i = 0;
    while (i < lines.size() && !starts(lines[i])) ++i;
    if (i == lines.size()) {
      error_ = "no tree";
      return;
    }
    std::vector<Line> tree;
    for (; i < lines.size(); ++i) {
      std::optional<Line> line = readLine(lines[i]);
      // A line indented with blanks and no level marker is text after the tree.
      if (!line || (lines[i][0] == ' ' || lines[i][0] == '\t')) break;
      if (!tree.empty() && tree.front().branch.op.empty()) break;  // a tree that is one leaf is that line alone
      tree.push_back(std::move(*line));
    }
    std::vector<std::string> matrix;
    for (; i < lines.size(); ++i) {
      std::optional<std::string> row = matrixRowClass(lines[i]);
      if (row) {
        if (std::find(matrix.begin(), matrix.end(), *row) == matrix.end()) matrix.push_back(*row);  // once each
      } else if (!matrix.empty()) {
        break;
      }
    }
    classes_ = matrix;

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
      bool known = false;
      for (const std::string& c : classes_) known = known || c == name;
      if (!known) classes_.push_back(name);
    }
    prepare(top_, {});
  }

  // Records attributes, values and classes in order of first occurrence and
  // checks that every test has a leaf or a node under it.
  bool finish(std::vector<Branch>& node) {
    for (Branch& b : node) {
      if (!b.op.empty()) {
        const bool numeric = b.op != "=";
        if (numeric_.count(b.attribute) == 0) {
          numeric_[b.attribute] = numeric;
          attributes_.push_back(b.attribute);
          values_[b.attribute];
        } else if (numeric_[b.attribute] != numeric) {
          error_ = "attribute '" + b.attribute + "' tested both ways";
          return false;
        }
        if (seenValues_[b.attribute].insert(b.value).second) values_[b.attribute].push_back(b.value);
      }
      if (b.isLeaf) {
        if (!b.children.empty()) {
          error_ = "lines under a leaf";
          return false;
        }
        bool seen = false;
        for (const std::string& c : classesInTree_) seen = seen || c == b.leafClass;
        if (!seen) classesInTree_.push_back(b.leafClass);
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

  std::size_t classCode(const std::string& name) const {
    for (std::size_t k = 0; k < classes_.size(); ++k) {
      if (classes_[k] == name) return k;
    }
    return classes_.size();
  }

  // The printed distribution of a leaf.
  std::vector<double> printedDistribution(const Branch& leaf) const {
    std::vector<double> d(classes_.size(), 0.0);
    const std::size_t k = classCode(leaf.leafClass);
    d[k] += (leaf.w - leaf.e) + (leaf.hw - leaf.he);
    if (classes_.size() == 2) d[1 - k] += leaf.e + leaf.he;
    return d;
  }

  static double total(const std::vector<double>& d) {
    double sum = 0;
    for (const double x : d) sum += x;
    return sum;
  }

  // Sum of printed distributions and of training weights under each branch.
  std::vector<double> gather(std::vector<Branch>& node) {
    std::vector<double> sum(classes_.size(), 0.0);
    for (Branch& b : node) {
      std::vector<double> d;
      if (b.isLeaf) {
        d = printedDistribution(b);
        b.weight = b.w;
      } else {
        d = gather(b.children);
        b.weight = 0;
        for (const Branch& c : b.children) b.weight += c.weight;
      }
      for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += d[k];
    }
    return sum;
  }

  // Gives every leaf its distribution; an empty one takes the nearest
  // enclosing node's that holds something, or its printed class alone.
  void prepare(std::vector<Branch>& node, std::vector<std::vector<double>> enclosing) {
    enclosing.push_back(gather(node));
    if (node[0].op == "=") {
      auto& index = indexes_[&node];
      for (std::size_t n = 0; n < node.size(); ++n) index.emplace(node[n].value, n);  // the first one counts
    }
    for (Branch& b : node) {
      if (!b.isLeaf) {
        prepare(b.children, enclosing);
        continue;
      }
      b.distribution = printedDistribution(b);
      if (total(b.distribution) > 0) continue;
      bool found = false;
      for (auto it = enclosing.rbegin(); it != enclosing.rend() && !found; ++it) {
        if (total(*it) > 0) b.distribution = *it, found = true;
      }
      if (!found) b.distribution[classCode(b.leafClass)] = 1;
    }
  }

  static bool holds(const Branch& b, const Value& v) {
    if (b.op == "=") return v.nominal == b.value;
    if (b.op == "<=") return v.number <= b.number;
    if (b.op == ">") return v.number > b.number;
    if (b.op == "<") return v.number < b.number;
    return v.number >= b.number;
  }

  void reach(const Branch& b, const Input& input, double p, std::vector<double>& sums) const {
    if (!b.isLeaf) {
      walk(b.children, input, p, sums);
      return;
    }
    const double t = total(b.distribution);
    for (std::size_t k = 0; k < sums.size(); ++k) sums[k] += p * b.distribution[k] / t;
  }

  void walk(const std::vector<Branch>& node, const Input& input, double p, std::vector<double>& sums) const {
    if (node.size() == 1 && node[0].op.empty()) {
      reach(node[0], input, p, sums);
      return;
    }
    const auto given = input.find(node[0].attribute);
    if (given != input.end() && !given->second.missing && node[0].op == "=") {
      const auto& index = indexes_.at(&node);
      const auto found = index.find(given->second.nominal);
      if (found != index.end()) {
        reach(node[found->second], input, p, sums);
        return;
      }
    } else if (given != input.end() && !given->second.missing) {
      for (const Branch& b : node) {
        if (holds(b, given->second)) {
          reach(b, input, p, sums);
          return;
        }
      }
    }
    double weight = 0;
    for (const Branch& b : node) weight += b.weight;
    for (const Branch& b : node) {
      reach(b, input, weight > 0 ? p * b.weight / weight : p / static_cast<double>(node.size()), sums);
    }
  }

  std::string error_;
  std::vector<Branch> top_;
  std::vector<std::string> classes_;
  std::vector<std::string> classesInTree_;
  std::vector<std::string> attributes_;
  std::map<std::string, bool> numeric_;
  std::map<std::string, std::vector<std::string>> values_;
  std::map<std::string, std::set<std::string>> seenValues_;
  std::map<const std::vector<Branch>*, std::map<std::string, std::size_t>> indexes_;  // nominal nodes
};

}  // namespace quorvane::testing::interpreter

#endif
