#include "fuzz/reader_invariants.h"

#include <cmath>
#include <string>
#include <string_view>

#include "printout/data_set.h"
#include "printout/lines.h"
#include "printout/predictions.h"

namespace quorvane {
namespace {

std::string_view textOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// What is wrong with a refusal, or "".
std::string checkRefusal(const printout::InputError& error) {
  const printout::Diagnostic& d = error.diagnostic();
  if (d.line == 0 || d.column == 0) return "a diagnostic without a line or a column";
  if (d.message.empty()) return "a diagnostic without a message";
  if (d.message.find('\n') != std::string::npos) return "a diagnostic of more than one line";
  return "";
}

}  // namespace

std::string checkDataSetInvariants(const std::uint8_t* data, std::size_t size) {
  printout::DataSet read;
  try {
    read = printout::readDataSet(textOf(data, size));
  } catch (const printout::InputError& error) {
    return checkRefusal(error);
  }
  const std::size_t width = read.columns.size();
  if (width == 0) return "a data set without columns";
  if (read.cells.size() != read.rowCount * width) return "cells for other than rows times columns";
  if (read.rowLines.size() != read.rowCount) return "a row without its line";
  for (std::size_t i = 0; i < read.cells.size(); ++i) {
    const double cell = read.cells[i];
    if (std::isnan(cell)) continue;
    const printout::DataColumn& column = read.columns[i % width];
    if (column.numeric) {
      if (!std::isfinite(cell)) return "a number that is not finite";
    } else if (cell < 0 || cell >= static_cast<double>(column.values.size()) || cell != std::floor(cell)) {
      return "a nominal cell that is no code of its column";
    }
  }
  return "";
}

std::string checkPredictionsInvariants(const std::uint8_t* data, std::size_t size) {
  printout::Predictions read;
  try {
    read = printout::readPredictions(textOf(data, size));
  } catch (const printout::InputError& error) {
    return checkRefusal(error);
  }
  std::size_t line = 0;
  std::size_t width = 0;
  for (const printout::PredictedRow& row : read.rows) {
    if (row.line <= line) return "rows on lines that do not go up";
    line = row.line;
    if (read.numbers && (row.actual != 0 || row.predicted != 0)) return "a class code in a table of numbers";
    if (row.distribution.empty()) continue;
    if (width == 0) width = row.distribution.size();
    if (row.distribution.size() != width) return "distributions of two widths";
  }
  return "";
}

}  // namespace quorvane
