#ifndef QUORVANE_PRINTOUT_DATA_SET_H
#define QUORVANE_PRINTOUT_DATA_SET_H

// A data set as the learner reads one: its relation, attribute and data
// sections (dense rows, sparse rows `{i v, ...}`, `?` for missing, values
// quoted with ' or ", `%` comments), or CSV with a header line. It tells
// what a printout may not: the order of the columns, of the classes and of
// each attribute's values, and the values a model meets.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::printout {

/// One column of a data set.
struct DataColumn {
  std::string name;
  bool numeric = false;
  /// A nominal column's values: as declared, in declared order; for CSV, in
  /// order of first occurrence.
  std::vector<std::string> values;
  std::size_t line = 0;  ///< where it is declared (1-based; the header line for CSV)
};

/// A whole data set. Cells are row-major, `columns.size()` a row: a
/// numeric cell holds its number, a nominal one the 0-based index of its
/// value in DataColumn::values, and a missing one NAN.
struct DataSet {
  std::string relation;
  std::vector<DataColumn> columns;
  /// Whether kinds and values were declared (the learner's format); false
  /// for CSV, where a column is numeric when every known cell is a number.
  bool declared = false;
  std::size_t rowCount = 0;
  std::vector<double> cells;
  std::vector<std::size_t> rowLines;  ///< the line each row was read from
};

/// The most columns a data set may have, and the most cells (rows times
/// columns) it may hold: a data set past them is refused where it passes.
inline constexpr std::size_t kMaxDataColumns = 10000;
inline constexpr std::size_t kMaxDataCells = std::size_t{1} << 25;

/// Reads `text`, the learner's data format or CSV with a header line, told
/// apart by its look. Throws InputError at the first line it cannot read: a
/// row of the wrong number of values, a value its column does not declare,
/// a declaration it cannot read.
DataSet readDataSet(std::string_view text);

}  // namespace quorvane::printout

#endif
