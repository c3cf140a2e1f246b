// The printout's rounding of the other tree families' numbers, row by row:
// the self-test counts a row whose probabilities differ from the learner's
// by no more than that apart from a fault.

#include "classifier/check_families.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quorvane::classifier {
namespace {

using printout::Attribute;
using printout::ClassModel;
using printout::DataSet;
using printout::Model;
using printout::Node;
using printout::Test;
using printout::Tree;

// Half a unit of the last of `decimals` printed decimals.
double halfUnit(std::size_t decimals) { return 0.5 * std::pow(10.0, -static_cast<double>(decimals)); }

// Row `row` as the model codes it: per attribute its number, or its value
// code (0 missing; one past the printed values for another value where the
// attribute takes any other).
class RowValues {
 public:
  RowValues(const Model& model, const DataSet& data, std::size_t row) {
    for (const Attribute& attribute : model.attributes) {
      std::size_t c = 0;
      while (c < data.columns.size() && data.columns[c].name != attribute.name) ++c;
      const double cell = c < data.columns.size() ? data.cells[row * data.columns.size() + c] : NAN;
      if (attribute.numeric || std::isnan(cell)) {
        values_.push_back(cell);
        continue;
      }
      const std::string& text = data.columns[c].values[static_cast<std::size_t>(cell)];
      const auto found = std::find(attribute.values.begin(), attribute.values.end(), text);
      std::size_t code = static_cast<std::size_t>(found - attribute.values.begin()) + 1;
      if (found == attribute.values.end()) code = attribute.otherValues ? attribute.values.size() + 1 : 0;
      values_.push_back(code == 0 ? NAN : static_cast<double>(code));
    }
  }

  double operator[](std::size_t attribute) const { return values_[attribute]; }

 private:
  std::vector<double> values_;
};

// The probability of class code `code` that logistic model `model` gives the
// row; NAN where a value of its terms is missing.
double logisticShare(const ClassModel& model, const RowValues& row, std::size_t code) {
  std::vector<double> sums;
  for (const printout::LinearModel& logit : model.logits) {
    double sum = logit.intercept;
    for (const printout::Term& term : logit.terms) {
      const double x = row[term.attribute];
      if (std::isnan(x)) return NAN;
      const bool indicator = !term.values.empty();
      const bool named =
          std::find(term.values.begin(), term.values.end(), static_cast<std::size_t>(x)) != term.values.end();
      sum += term.coefficient * (indicator ? (named ? 1 : 0) : x);
    }
    sums.push_back(sum);
  }
  const double largest = *std::max_element(sums.begin(), sums.end());
  double total = 0;
  for (double& sum : sums) {
    sum = std::exp(sum - largest);
    total += sum;
  }
  return sums[code - 1] / total;
}

bool holds(const Tree& tree, const Node& node, const RowValues& row) {
  const double tolerance = tree.splitTolerance;
  const double x = node.splitModel != 0 ? logisticShare(tree.classModels[node.splitModel - 1], row, node.splitClass)
                                        : row[node.attribute];
  if (std::isnan(x)) return false;
  const bool atMost = x <= node.number || x - node.number < tolerance;
  switch (node.test) {
    case Test::In: return std::find(node.values.begin(), node.values.end(), static_cast<std::size_t>(x)) != node.values.end();
    case Test::NotIn: return std::find(node.values.begin(), node.values.end(), static_cast<std::size_t>(x)) == node.values.end();
    case Test::LessEqual: return atMost;
    case Test::Greater: return !atMost;
    case Test::Less: return x < node.number;
    case Test::GreaterEqual: return x >= node.number;
    case Test::Missing: break;
  }
  return false;
}

// An alternating tree: half a unit of each value of every node the row
// reaches moves each class's sum; a probability moves by at most the most
// two sums can move apart.
double alternatingRounding(const Tree& tree, const RowValues& row) {
  if (tree.scoreDecimals == 0) return 0;
  std::size_t reached = 1;
  for (std::size_t n = 1; n < tree.nodes.size();) {
    if (!holds(tree, tree.nodes[n], row)) {
      n = tree.nodes[n].end;
      continue;
    }
    ++reached;
    ++n;
  }
  return 2 * static_cast<double>(reached) * halfUnit(tree.scoreDecimals);
}

// The leaf the row reaches, or none where a value is missing at a split.
const Node* leafOf(const Tree& tree, const RowValues& row) {
  std::size_t n = 0;
  while (!tree.nodes[n].leaf) {
    std::size_t c = n + 1;
    while (c < tree.nodes[n].end && !holds(tree, tree.nodes[c], row)) c = tree.nodes[c].end;
    if (c >= tree.nodes[n].end) return nullptr;
    n = c;
  }
  return &tree.nodes[n];
}

// A logistic leaf: half a unit of the intercept and of each coefficient
// times its value moves each function; naive Bayes with printed priors: the
// priors' rounding relative to the smallest of them.
double leafRounding(const ClassModel& model, const RowValues& row) {
  if (model.naiveBayes) {
    if (!model.priorsPrinted) return 0;
    double smallest = 1;
    for (const double prior : model.priors) {
      if (prior > 0) smallest = std::min(smallest, prior);
    }
    return 2 * halfUnit(2) / smallest;
  }
  if (model.decimals == 0) return 0;
  double most = 0;
  for (const printout::LinearModel& logit : model.logits) {
    double sum = 1;
    for (const printout::Term& term : logit.terms) {
      const double x = row[term.attribute];
      if (std::isnan(x)) return 0;
      sum += term.values.empty() ? std::fabs(x) : 1;
    }
    most = std::max(most, sum);
  }
  return 2 * most * halfUnit(model.decimals);
}

}  // namespace

double familyRounding(const Model& model, const DataSet& data, std::size_t row) {
  // A mean moves by no more than its most moved member; a vote's classes
  // move by no bound the rounding gives.
  if (model.combination == printout::Combination::Vote) return 0;
  const Tree& first = model.members.front();
  if (first.kind != printout::MemberKind::Alternating && first.classModels.empty()) return 0;
  const RowValues values(model, data, row);
  double most = 0;
  for (const Tree& tree : model.members) {
    if (tree.kind == printout::MemberKind::Alternating) {
      most = std::max(most, alternatingRounding(tree, values));
      continue;
    }
    const Node* leaf = leafOf(tree, values);
    if (leaf != nullptr && leaf->classModel != 0) {
      most = std::max(most, leafRounding(tree.classModels[leaf->classModel - 1], values));
    }
  }
  return most;
}

}  // namespace quorvane::classifier
