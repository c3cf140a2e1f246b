// The data set reader: every form of the learner's format and of CSV read to
// the cells expected, and every error at its line and column.

#include "printout/data_set.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "printout/lines.h"

namespace quorvane::printout {
namespace {

// A cell as the test writes it: NAN stands for missing.
constexpr double kMissing = NAN;

struct Column {
  std::string name;
  bool numeric;
  std::vector<std::string> values;
};

void expectCells(const DataSet& data, const std::vector<double>& cells) {
  ASSERT_EQ(data.cells.size(), cells.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE("cell " + std::to_string(i));
    if (std::isnan(cells[i])) {
      EXPECT_TRUE(std::isnan(data.cells[i])) << data.cells[i];
    } else {
      EXPECT_EQ(data.cells[i], cells[i]);
    }
  }
}

void expectColumns(const DataSet& data, const std::vector<Column>& columns) {
  ASSERT_EQ(data.columns.size(), columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    SCOPED_TRACE(columns[i].name);
    EXPECT_EQ(data.columns[i].name, columns[i].name);
    EXPECT_EQ(data.columns[i].numeric, columns[i].numeric);
    EXPECT_EQ(data.columns[i].values, columns[i].values);
  }
}

TEST(DataSetTest, ReadsEveryFormOfBothLayouts) {
  struct Case {
    const char* name;
    std::string text;
    bool declared;
    std::string relation;
    std::vector<Column> columns;
    std::vector<double> cells;
    std::vector<std::size_t> rowLines;
  };
  const Case cases[] = {
      {"declared, dense",
       "% a comment\n"
       "@RELATION 'german credit'\n"
       "\n"
       "@attribute duration numeric\n"
       "@attribute 'credit history' { 'no credits/all paid', 'critical, other', \"a \\'b\\'\", x}\n"
       "@Attribute age INTEGER % years\n"
       "@attribute rate real\n"
       "@data\n"
       "6,'critical, other',67,0.5\n"
       "% between rows\n"
       "  48 , x , ?, -1.5e2 \n"
       "?,?,1,2 % after a row\n"
       "12,\"a 'b'\",3,4, {0.25}\n",
       true,
       "german credit",
       {{"duration", true, {}},
        {"credit history", false, {"no credits/all paid", "critical, other", "a 'b'", "x"}},
        {"age", true, {}},
        {"rate", true, {}}},
       {6, 1, 67, 0.5, 48, 3, kMissing, -150, kMissing, kMissing, 1, 2, 12, 2, 3, 4},
       {9, 11, 12, 13}},
      {"declared, sparse: a cell not listed is 0, a nominal column's first value",
       "@relation r\n"
       "@attribute a numeric\n"
       "@attribute b {no, yes}\n"
       "@attribute c numeric\n"
       "@data\n"
       "{1 yes, 2 3.5}\n"
       "{0 ?}\n"
       "{}\n"
       "{ 2 7 }, {3}\n"
       "1,yes,2\n",
       true,
       "r",
       {{"a", true, {}}, {"b", false, {"no", "yes"}}, {"c", true, {}}},
       {0, 1, 3.5, kMissing, 0, 0, 0, 0, 0, 0, 0, 7, 1, 1, 2},
       {6, 7, 8, 9, 10}},
      {"declared, with a byte-order mark and CR LF line ends, no rows",
       "\xEF\xBB\xBF@relation r\r\n@attribute a {'?', b}\r\n@data\r\n",
       true,
       "r",
       {{"a", false, {"?", "b"}}},
       {},
       {}},
      {"CSV: quoted with ' and \", numbers bare, values in order of first occurrence",
       "checking,duration,'credit history',\"class\"\n"
       "<0,6,'critical/other existing credit',good\n"
       "0<=X<200,48,\"existing paid\",bad\n"
       "\n"
       "<0,?,'critical/other existing credit',good\n",
       false,
       "",
       {{"checking", false, {"<0", "0<=X<200"}},
        {"duration", true, {}},
        {"credit history", false, {"critical/other existing credit", "existing paid"}},
        {"class", false, {"good", "bad"}}},
       {0, 6, 0, 0, 1, 48, 1, 1, 0, kMissing, 0, 0},
       {2, 3, 5}},
      {"CSV: a column with one value that is no number is nominal, numbers included; a quoted number is a number; "
       "empty is missing",
       "a,b,%c\n"
       "1,2,3\n"
       "x,,4\n"
       "1,'2.5',5\n",
       false,
       "",
       {{"a", false, {"1", "x"}}, {"b", true, {}}, {"%c", true, {}}},
       {0, 2, 3, 1, kMissing, 4, 0, 2.5, 5},
       {2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DataSet data = readDataSet(c.text);
    EXPECT_EQ(data.declared, c.declared);
    EXPECT_EQ(data.relation, c.relation);
    expectColumns(data, c.columns);
    expectCells(data, c.cells);
    EXPECT_EQ(data.rowCount, c.rowLines.size());
    EXPECT_EQ(data.rowLines, c.rowLines);
  }
}

TEST(DataSetTest, ColumnsKnowTheLineThatDeclaresThem) {
  const DataSet data = readDataSet("@relation r\n% c\n@attribute a numeric\n\n@attribute b {x}\n@data\n");
  ASSERT_EQ(data.columns.size(), 2u);
  EXPECT_EQ(data.columns[0].line, 3u);
  EXPECT_EQ(data.columns[1].line, 5u);
  EXPECT_EQ(readDataSet("\n a , b \n1,2\n").columns[1].line, 2u);
}

TEST(DataSetTest, RefusesAtTheLineAndColumn) {
  const std::string head = "@relation r\n@attribute n numeric\n@attribute k {a, 'b c'}\n@data\n";
  std::string manyColumns = "@relation wide\n";
  for (std::size_t i = 0; i <= kMaxDataColumns; ++i) manyColumns += "@attribute a" + std::to_string(i) + " numeric\n";
  // Sparse rows of 2 bytes that each make kMaxDataColumns cells.
  std::string manyCells = "@relation r\n";
  for (std::size_t i = 0; i < kMaxDataColumns; ++i) manyCells += "@attribute a" + std::to_string(i) + " numeric\n";
  manyCells += "@data\n";
  const std::size_t rowsThatFit = kMaxDataCells / kMaxDataColumns;
  for (std::size_t i = 0; i <= rowsThatFit; ++i) manyCells += "{}\n";
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t column;
    std::string message;
  };
  const Case cases[] = {
      {"a row of too few values", head + "1,a\n2\n", 6, 2, "the row ends after 1 of 2 values"},
      {"a row of too many values", head + "1,a,3\n", 5, 5, "more values than the 2 columns"},
      {"a value its attribute does not declare", head + "1,'b'\n", 5, 3, "'b' is not a value of attribute 'k'"},
      {"a number that is none", head + "1x,a\n", 5, 1, "'1x' is not a number"},
      {"an empty value", head + "1, ,\n", 5, 4, "an empty value: '?' is the missing one"},
      {"a quote that does not end", head + "1,'b c\n", 5, 3, "the quote opened here does not end on its line"},
      {"a NUL byte", head + std::string("1,a\0\n", 5), 5, 4, "NUL byte in the data set: a C string cannot hold it"},
      {"a value longer than any C string may be", head + "1," + std::string(5000, 'v') + "\n", 5, 3,
       "text longer than 4000 bytes"},
      {"a quoted value longer than any C string may be", head + "1,'" + std::string(5000, 'v') + "'\n", 5, 3,
       "text longer than 4000 bytes"},
      {"a string attribute", "@relation r\n@attribute s string\n@data\n", 2, 14,
       "'string' attributes are not read: only numeric and nominal ones"},
      {"a date attribute", "@relation r\n@attribute d date 'yyyy'\n@data\n", 2, 14,
       "'date' attributes are not read: only numeric and nominal ones"},
      {"an unknown type", "@relation r\n@attribute s word\n@data\n", 2, 14,
       "'word' is no attribute type: numeric, real, integer or {values}"},
      {"no type", "@relation r\n@attribute s\n@data\n", 2, 13, "attribute 's' has no type"},
      {"an attribute declared twice", "@attribute a numeric\n@attribute 'a' {x}\n@data\n", 2, 12,
       "attribute 'a' is declared twice"},
      {"a value declared twice", "@attribute a {x, y, x}\n@data\n", 1, 21, "value 'x' is declared twice"},
      {"no values", "@attribute a { }\n@data\n", 1, 16, "attribute 'a' declares no values"},
      {"a list without its end", "@attribute a {x, y\n@data\n", 1, 19, "the list of values does not end with '}'"},
      {"a line of no section", "@relation r\n@atribute a numeric\n", 2, 1,
       "'@atribute' is no @relation, @attribute or @data line"},
      {"no @data line", "@relation r\n@attribute a numeric\n", 2, 21, "the data set ends before its @data line"},
      {"@data before any attribute", "@relation r\n@data\n1\n", 2, 1, "@data before any @attribute"},
      {"a sparse index past the columns", head + "{2 1}\n", 5, 2, "column index 2 past the 2 columns (counted from 0)"},
      {"sparse indices going down", head + "{1 a, 0 1}\n", 5, 7, "column index 0 after a greater one or itself"},
      {"a sparse index that is none", head + "{x 1}\n", 5, 2, "'x' is no column index"},
      {"a sparse row without its end", head + "{0 1\n", 5, 5, "the sparse row does not end with '}'"},
      {"text after a sparse row", head + "{0 1} 2\n", 5, 7, "text after the row"},
      {"a weight that is no number", head + "1,a,{w}\n", 5, 6, "'w' is not a number"},
      {"more columns than may be", manyColumns, kMaxDataColumns + 2, 1,
       "more than " + std::to_string(kMaxDataColumns) + " columns"},
      {"more cells than may be", manyCells, kMaxDataColumns + 3 + rowsThatFit, 1,
       "more than " + std::to_string(kMaxDataCells) + " cells in the data set"},
      {"a CSV row of too few values", "a,b,c\n1,2,3\n1,2\n", 3, 4, "the row ends after 2 of 3 values"},
      {"a CSV row of too many values", "a,b\n1,2,3\n", 2, 5, "more values than the 2 columns"},
      {"a CSV column named twice", "a,'b',\"a\"\n", 1, 7, "column 'a' is named twice"},
      {"a CSV column without a name", "a,,b\n", 1, 3, "an empty column name"},
      {"an empty data set", "\n\n", 2, 1, "the data set is empty: no header line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      readDataSet(c.text);
      ADD_FAILURE() << "read";
    } catch (const InputError& error) {
      EXPECT_EQ(error.diagnostic().line, c.line);
      EXPECT_EQ(error.diagnostic().column, c.column);
      EXPECT_EQ(error.diagnostic().message, c.message);
    }
  }
}

// A row of a huge line is refused at the first value past the columns, not
// split whole first.
TEST(DataSetTest, StopsEarlyInAHugeLine) {
  std::string text = "a,b\n1,2";
  text.append(std::size_t{64} << 20, ',');
  try {
    readDataSet(text);
    ADD_FAILURE() << "read";
  } catch (const InputError& error) {
    EXPECT_EQ(error.diagnostic().line, 2u);
    EXPECT_EQ(error.diagnostic().column, 5u);
  }
}

}  // namespace
}  // namespace quorvane::printout
