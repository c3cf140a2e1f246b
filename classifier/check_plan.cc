// The self-test's plan: which columns of the data set the model reads, each
// row's values (nominal ones as codes, numbers as the text NAME_set reads,
// as the data wrote them), and what each row must give.

#include "classifier/check_plan.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "classifier/check_families.h"

namespace quorvane::classifier {
namespace {

using printout::DataSet;
using printout::Diagnostic;
using printout::Model;
using printout::Predictions;

[[noreturn]] void failInData(std::size_t line, std::size_t column, std::string message) {
  throw CheckError(CheckError::Source::Data, Diagnostic{line, column, std::move(message)});
}

[[noreturn]] void failInPredictions(std::size_t line, std::string message) {
  throw CheckError(CheckError::Source::Predictions, Diagnostic{line, 1, std::move(message)});
}

std::string quotedText(std::string_view text) { return printout::quoted(text); }

// The decimals the shortest text of `value` shows (an exponent counted in).
std::size_t decimalsOf(double value) {
  const std::string text = shortestText(value);
  const std::size_t e = text.find('e');
  const std::size_t point = text.find('.');
  std::size_t decimals = point == std::string::npos ? 0 : (e == std::string::npos ? text.size() : e) - point - 1;
  if (e != std::string::npos) {
    const long exponent = std::stol(text.substr(e + 1));
    const long total = static_cast<long>(decimals) - exponent;
    decimals = total > 0 ? static_cast<std::size_t>(total) : 0;
  }
  return decimals;
}

// No class column: a data set of the attributes alone.
constexpr std::size_t kNoClass = static_cast<std::size_t>(-1);

// The data set's class column: the one the printout's run names, else the
// last unless the model reads it as an attribute; kNoClass when there is
// none.
std::size_t classColumnOf(const Model& model, const DataSet& data) {
  if (model.classColumn != 0 && model.classColumn <= model.columns.size()) {
    const std::string& name = model.columns[model.classColumn - 1];
    for (std::size_t c = 0; c < data.columns.size(); ++c) {
      if (data.columns[c].name == name) return c;
    }
    return kNoClass;
  }
  const std::string& last = data.columns.back().name;
  for (const printout::Attribute& attribute : model.attributes) {
    if (attribute.name == last) return kNoClass;
  }
  return data.columns.size() - 1;
}

// The text of row r's cell of column c, as NAME_set would be given it; "?"
// when missing.
std::string cellText(const DataSet& data, std::size_t r, std::size_t c) {
  const double cell = data.cells[r * data.columns.size() + c];
  if (std::isnan(cell)) return "?";
  if (data.columns[c].numeric) return shortestText(cell);
  return data.columns[c].values[static_cast<std::size_t>(cell)];
}

void planColumns(const Model& model, const DataSet& data, std::size_t classColumn, Plan& plan) {
  std::unordered_map<std::string_view, std::size_t> byName;
  for (std::size_t c = 0; c < data.columns.size(); ++c) byName.emplace(data.columns[c].name, c);
  std::vector<UsedColumn> used;
  for (const printout::Attribute& attribute : model.attributes) {
    const auto found = byName.find(attribute.name);
    if (found == byName.end()) {
      failInData(1, 1, "the printout's attribute " + quotedText(attribute.name) + " is no column of the data set");
    }
    const printout::DataColumn& column = data.columns[found->second];
    if (found->second == classColumn) {
      failInData(column.line, 1, "column " + quotedText(column.name) + " is the class and an attribute of the model");
    }
    if (attribute.numeric && !column.numeric) {
      failInData(column.line, 1, "column " + quotedText(column.name) +
                                     " holds values that are no numbers, where the printout tests numbers");
    }
    used.push_back({found->second, attribute.name, !column.numeric});
  }
  std::sort(used.begin(), used.end(), [](const UsedColumn& a, const UsedColumn& b) { return a.data < b.data; });
  for (const UsedColumn& column : used) (column.coded ? plan.coded : plan.texts).push_back(column);
}

void planRows(const DataSet& data, Plan& plan) {
  plan.rows = data.rowCount;
  plan.lines = data.rowLines;
  const std::size_t width = data.columns.size();
  plan.codes.reserve(plan.rows * plan.coded.size());
  plan.numberPieces.reserve(plan.texts.empty() ? 0 : plan.rows);
  std::vector<std::size_t> firstPiece;
  for (std::size_t r = 0; r < plan.rows; ++r) {
    for (const UsedColumn& column : plan.coded) {
      const double cell = data.cells[r * width + column.data];
      plan.codes.push_back(std::isnan(cell) ? 0 : static_cast<std::size_t>(cell) + 1);
    }
    if (plan.texts.empty()) continue;
    firstPiece.push_back(plan.numberPieces.size());
    std::string text;
    for (const UsedColumn& column : plan.texts) {
      const std::string cell = cellText(data, r, column.data);
      if (!text.empty() && text.size() + 1 + cell.size() > kPieceSize) {
        plan.numberPieces.push_back(std::move(text));
        text.clear();
      }
      if (!text.empty()) text += ',';
      text += cell;
    }
    plan.numberPieces.push_back(std::move(text));
  }
  if (plan.numberPieces.size() > firstPiece.size()) plan.firstPiece = std::move(firstPiece);
}

// The learner's class names in the order of its 1-based codes: as the data
// set declares them, or for CSV in the order of the printout's confusion
// matrix, which the model's classes keep.
std::vector<std::string> learnerClasses(const Model& model, const DataSet& data, std::size_t classColumn) {
  if (classColumn != kNoClass && data.declared && !data.columns[classColumn].numeric) {
    return data.columns[classColumn].values;
  }
  return model.classes;
}

// The header's code for a class name: 1.. in Model::classes; count + 1 for a
// name it does not know.
std::size_t headerCode(const Model& model, std::string_view name) {
  const auto found = std::find(model.classes.begin(), model.classes.end(), name);
  return static_cast<std::size_t>(found - model.classes.begin()) + 1;
}

void planExpectedClasses(const Model& model, const DataSet& data, const Predictions* predictions,
                         std::size_t classColumn, Plan& plan) {
  const std::vector<std::string> names = learnerClasses(model, data, classColumn);
  const std::size_t classes = model.classes.size();
  if (predictions == nullptr) {
    for (std::size_t r = 0; r < plan.rows; ++r) {
      const std::string text = cellText(data, r, classColumn);
      // The learner leaves such a row out of its own evaluation.
      if (text == "?") failInData(data.rowLines[r], 1, "a row of no class, which only predictions can check");
      plan.expectedClass.push_back(headerCode(model, text));
    }
    return;
  }
  plan.distributions = predictions->distributions;
  plan.probabilities = predictions->probabilities;
  for (std::size_t r = 0; r < plan.rows; ++r) {
    const printout::PredictedRow& row = predictions->rows[r];
    const auto nameOf = [&](std::size_t code) -> const std::string& {
      if (code > names.size()) {
        failInPredictions(row.line, "class code " + std::to_string(code) + " past the " +
                                        std::to_string(names.size()) + " classes of the data set");
      }
      return names[code - 1];
    };
    // The actual class tells predictions of another data set.
    const std::string actual = classColumn == kNoClass ? std::string() : cellText(data, r, classColumn);
    if (classColumn != kNoClass && row.actual != 0 && nameOf(row.actual) != actual) {
      failInPredictions(row.line, "row " + std::to_string(r + 1) + " is of class " + quotedText(nameOf(row.actual)) +
                                      " here and " + quotedText(actual) +
                                      " in the data set: are these the predictions of another data set?");
    }
    plan.expectedClass.push_back(row.predicted == 0 ? 0 : headerCode(model, nameOf(row.predicted)));
    if (plan.distributions) {
      if (row.distribution.size() != names.size()) {
        failInPredictions(row.line, "a distribution of " + std::to_string(row.distribution.size()) +
                                        " classes where the data set has " + std::to_string(names.size()));
      }
      std::vector<std::size_t> shares(classes, plan.scale + 1);
      for (std::size_t k = 0; k < names.size(); ++k) {
        const double p = row.distribution[k];
        const std::size_t h = headerCode(model, names[k]);
        if (h > classes) {
          if (!std::isnan(p) && p != 0) {
            failInPredictions(row.line, "class " + quotedText(names[k]) + " gets " + shortestText(p) +
                                            ", and the printout names no such class");
          }
          continue;
        }
        if (!std::isnan(p)) shares[h - 1] = static_cast<std::size_t>(std::llround(p * static_cast<double>(plan.scale)));
      }
      plan.shares.insert(plan.shares.end(), shares.begin(), shares.end());
    } else if (plan.probabilities) {
      plan.shares.push_back(std::isnan(row.probability)
                                ? plan.scale + 1
                                : static_cast<std::size_t>(std::llround(row.probability * static_cast<double>(plan.scale))));
    }
  }
}

// The most the printout's rounding of a tree's printed numbers can move its
// answer for row r: half a unit of the last printed decimal of a leaf's
// number, or of each coefficient of a linear model times its value.
double treeRounding(const printout::Tree& tree, const DataSet& data, std::size_t r,
                    const std::vector<std::size_t>& columnOf, const Plan& plan) {
  double bound = 0;
  bool valueLeaves = false;
  for (const printout::Node& node : tree.nodes) valueLeaves = valueLeaves || (node.leaf && node.linearModel == 0);
  if (valueLeaves) bound = 0.5 * std::pow(10.0, -static_cast<double>(plan.leafDecimals));
  const double unit = 0.5 * std::pow(10.0, -static_cast<double>(plan.coefficientDecimals));
  for (const printout::LinearModel& linear : tree.linearModels) {
    double sum = 1;  // the intercept
    for (const printout::Term& term : linear.terms) {
      if (!term.values.empty()) {
        sum += 1;
        continue;
      }
      const double x = data.cells[r * data.columns.size() + columnOf[term.attribute]];
      if (!std::isnan(x)) sum += std::fabs(x);
    }
    bound = std::max(bound, unit * sum);
  }
  return bound;
}

void planExpectedNumbers(const Model& model, const DataSet& data, const Predictions* predictions,
                         std::size_t classColumn, Plan& plan) {
  const double tolerance = 0.5 * std::pow(10.0, -static_cast<double>(plan.decimals));
  for (std::size_t r = 0; r < plan.rows; ++r) {
    const double actual = classColumn == kNoClass ? NAN : data.cells[r * data.columns.size() + classColumn];
    double expected = actual;
    if (predictions == nullptr && std::isnan(actual)) {
      failInData(data.rowLines[r], 1, "a row of no class, which only predictions can check");
    }
    if (predictions != nullptr) {
      const printout::PredictedRow& row = predictions->rows[r];
      if (!std::isnan(row.actualNumber) && !std::isnan(actual) && std::fabs(row.actualNumber - actual) > tolerance) {
        failInPredictions(row.line, "row " + std::to_string(r + 1) + " is " + shortestText(row.actualNumber) +
                                        " here and " + shortestText(actual) +
                                        " in the data set: are these the predictions of another data set?");
      }
      expected = row.predictedNumber;
    }
    plan.known.push_back(!std::isnan(expected));
    plan.expectedNumber.push_back(std::isnan(expected) ? 0 : expected);
  }
  // The printout's own rounding, for the report only where it explains a
  // difference: the decimals its numbers show, the most of any.
  std::vector<std::size_t> columnOf;
  for (const printout::Attribute& attribute : model.attributes) {
    std::size_t c = 0;
    while (data.columns[c].name != attribute.name) ++c;
    columnOf.push_back(c);
  }
  for (const printout::Tree& tree : model.members) {
    for (const printout::Node& node : tree.nodes) {
      if (node.leaf && node.linearModel == 0) {
        plan.valueLeaves = true;
        plan.leafDecimals = std::max(plan.leafDecimals, decimalsOf(node.value));
      }
    }
    plan.linearModels = plan.linearModels || !tree.linearModels.empty();
    for (const printout::LinearModel& linear : tree.linearModels) {
      plan.coefficientDecimals = std::max(plan.coefficientDecimals, decimalsOf(linear.intercept));
      for (const printout::Term& term : linear.terms) {
        plan.coefficientDecimals = std::max(plan.coefficientDecimals, decimalsOf(term.coefficient));
      }
    }
  }
  const double members = static_cast<double>(model.members.size());
  const double factor = model.combination == printout::Combination::Additive ? std::fabs(model.shrinkage)
                        : model.combination == printout::Combination::Mean   ? 1 / members
                                                                              : 1;
  for (std::size_t r = 0; r < plan.rows; ++r) {
    double bound = 0;
    for (const printout::Tree& tree : model.members) bound += factor * treeRounding(tree, data, r, columnOf, plan);
    plan.rounding.push_back(bound);
    plan.anyRounding = plan.anyRounding || bound > 0;
  }
}

// What the printout does not fix, row by row: a missing value of one of the
// model's attributes, and the rounding of the other families' numbers.
void planUnfixedRows(const Model& model, const DataSet& data, Plan& plan) {
  std::vector<std::size_t> columns;
  for (const UsedColumn& column : plan.coded) columns.push_back(column.data);
  for (const UsedColumn& column : plan.texts) columns.push_back(column.data);
  for (std::size_t r = 0; r < plan.rows; ++r) {
    bool missing = false;
    for (const std::size_t c : columns) missing = missing || std::isnan(data.cells[r * data.columns.size() + c]);
    plan.incomplete.push_back(missing ? 1 : 0);
    plan.anyIncomplete = plan.anyIncomplete || missing;
    plan.slack.push_back(familyRounding(model, data, r));
    plan.anySlack = plan.anySlack || plan.slack.back() > 0;
  }
}

}  // namespace

std::string shortestText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

Plan makeCheckPlan(const Model& model, const DataSet& data, const Predictions* predictions) {
  if (data.columns.empty() || data.rowCount == 0) failInData(1, 1, "the data set holds no rows to check");
  Plan plan;
  const std::size_t classColumn = classColumnOf(model, data);
  if (classColumn == kNoClass && predictions == nullptr) {
    failInData(1, 1, "the data set has no class column: without the learner's predictions there is nothing to "
                     "check against");
  }
  if (classColumn != kNoClass) {
    const printout::DataColumn& classes = data.columns[classColumn];
    if (model.predictsNumber != classes.numeric && (data.declared || model.predictsNumber)) {
      failInData(classes.line, 1,
                 "the class column " + quotedText(classes.name) +
                     (model.predictsNumber ? " holds no numbers, and the model predicts a number"
                                           : " holds numbers, and the model predicts classes"));
    }
  }
  planColumns(model, data, classColumn, plan);
  planRows(data, plan);
  plan.numbers = model.predictsNumber;
  plan.fromPredictions = predictions != nullptr;
  if (predictions != nullptr) {
    if (predictions->numbers != model.predictsNumber) {
      failInPredictions(predictions->rows.empty() ? 1 : predictions->rows[0].line,
                        predictions->numbers ? "predictions of numbers, and the model predicts classes"
                                             : "predictions of classes, and the model predicts a number");
    }
    if (predictions->rows.size() != data.rowCount) {
      const std::size_t line = predictions->rows.size() > data.rowCount ? predictions->rows[data.rowCount].line
                               : predictions->rows.empty()              ? 1
                                                                        : predictions->rows.back().line;
      failInPredictions(line, std::to_string(predictions->rows.size()) + " rows of predictions for the " +
                                  std::to_string(data.rowCount) + " rows of the data set");
    }
    plan.decimals = std::min<std::size_t>(predictions->decimals, 9);
    plan.scale = 1;
    for (std::size_t d = 0; d < plan.decimals; ++d) plan.scale *= 10;
  }
  if (plan.numbers) {
    planExpectedNumbers(model, data, predictions, classColumn, plan);
  } else {
    planExpectedClasses(model, data, predictions, classColumn, plan);
    planUnfixedRows(model, data, plan);
  }
  return plan;
}

}  // namespace quorvane::classifier
