// The reader of the learner's predictions: each form of the table read to
// the rows expected, and every error at its line and column.

#include "printout/predictions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "printout/lines.h"

namespace quorvane::printout {
namespace {

const std::string kTitle = "\n\n=== Predictions on test data ===\n\n";

TEST(PredictionsTest, ReadsTheTextFormWithFixedColumns) {
  const Predictions read = readPredictions(kTitle +
                                           " inst#     actual  predicted error distribution\n"
                                           "     1 1:Iris-set 1:Iris-set       *1,0,0 \n"
                                           "     2 2:Iris-ver 3:Iris-vir   +   0,0.022,*0.978 \n"
                                           "     3          ?          ?       ?,?,? \n"
                                           "\n");
  EXPECT_FALSE(read.numbers);
  EXPECT_TRUE(read.distributions);
  EXPECT_EQ(read.decimals, 3u);
  ASSERT_EQ(read.rows.size(), 3u);
  EXPECT_EQ(read.rows[0].line, 6u);
  EXPECT_EQ(read.rows[0].actual, 1u);
  EXPECT_EQ(read.rows[0].distribution, (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(read.rows[1].actual, 2u);
  EXPECT_EQ(read.rows[1].predicted, 3u);
  EXPECT_TRUE(read.rows[1].error);
  EXPECT_EQ(read.rows[1].distribution, (std::vector<double>{0, 0.022, 0.978}));
  EXPECT_EQ(read.rows[2].actual, 0u);
  EXPECT_EQ(read.rows[2].predicted, 0u);
  EXPECT_TRUE(std::isnan(read.rows[2].distribution[1]));
}

// Names are cut to the column's width and may hold spaces: the code alone
// is read, each value ending where its heading ends.
TEST(PredictionsTest, ReadsNamesWithSpacesByTheirColumns) {
  const Predictions read = readPredictions(" inst#     actual  predicted error prediction\n"
                                           "     1 1:'build w 1:build wi       0.5 \n"
                                           "     2 12:a b c d  2:x y z   +   0.25\n");
  ASSERT_EQ(read.rows.size(), 2u);
  EXPECT_EQ(read.rows[0].actual, 1u);
  EXPECT_EQ(read.rows[0].predicted, 1u);
  EXPECT_EQ(read.rows[0].probability, 0.5);
  EXPECT_EQ(read.rows[1].actual, 12u);
  EXPECT_EQ(read.rows[1].predicted, 2u);
  EXPECT_EQ(read.rows[1].probability, 0.25);
  EXPECT_EQ(read.decimals, 2u);
}

TEST(PredictionsTest, ReadsNumbersAndTheCsvForms) {
  const Predictions numbers = readPredictions(" inst#     actual  predicted      error\n"
                                              "     1    198        279.214     81.214 \n"
                                              "     2      ?        12.5           ? \n");
  EXPECT_TRUE(numbers.numbers);
  ASSERT_EQ(numbers.rows.size(), 2u);
  EXPECT_EQ(numbers.rows[0].actualNumber, 198);
  EXPECT_EQ(numbers.rows[0].predictedNumber, 279.214);
  EXPECT_TRUE(std::isnan(numbers.rows[1].actualNumber));
  EXPECT_EQ(numbers.decimals, 3u);

  const Predictions csv = readPredictions("inst#,actual,predicted,error,distribution,,\n"
                                          "1,1:Iris-setosa,1:Iris-setosa,,*0.9,0.05,0.05\n"
                                          "2,2:'a, b',3:c,+,0.1,0.2,*0.7\n");
  EXPECT_TRUE(csv.distributions);
  ASSERT_EQ(csv.rows.size(), 2u);
  EXPECT_EQ(csv.rows[0].distribution, (std::vector<double>{0.9, 0.05, 0.05}));
  EXPECT_EQ(csv.rows[1].actual, 2u);
  EXPECT_EQ(csv.rows[1].predicted, 3u);
  EXPECT_TRUE(csv.rows[1].error);
  EXPECT_EQ(csv.decimals, 2u);

  const Predictions csvNumbers = readPredictions("inst#,actual,predicted,error\n1,198,279.2,81.2\n");
  EXPECT_TRUE(csvNumbers.numbers);
  EXPECT_EQ(csvNumbers.rows[0].predictedNumber, 279.2);
}

TEST(PredictionsTest, RefusesAtTheLineAndColumn) {
  const std::string heading = " inst#     actual  predicted error distribution\n";
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;
    std::size_t column;
    std::string message;
  };
  const Case cases[] = {
      {"no heading", "=== Predictions ===\n1 2 3\n", 2, 6,
       "no predictions: no heading line 'inst# actual predicted error ...'"},
      {"a heading of other columns", " inst# actual guess error\n", 1, 15, "'guess' where the heading has 'predicted'"},
      {"a last heading of neither kind", " inst# actual predicted error margin\n", 1, 31,
       "'margin' is neither 'prediction' nor 'distribution'"},
      {"a row out of turn", heading + "     2 1:a        1:a             *1,0\n", 2, 6, "'2' where row 1 was expected"},
      {"a class without its code", heading + "     1        yes        1:a          *1,0\n", 2, 15,
       "'yes' is no class written CODE:NAME (code from 1) or '?'"},
      {"a distribution of another width", heading + "     1 1:a        1:a             *1,0\n" +
                                              "     2 1:a        1:a             *1,0,0\n",
       3, 35, "a distribution of 3 classes where the rows before have 2"},
      {"a probability that is no number", heading + "     1 1:a        1:a             *1,x\n", 2, 38,
       "'x' is not a number"},
      {"text after the table", heading + "     1 1:a        1:a             *1,0\n\n=== more ===\n", 4, 1,
       "text after the table of predictions"},
      {"text after a row", heading + "     1 1:a        1:a             *1,0 extra\n", 2, 40,
       "text after the row's last value"},
      {"a NUL byte", heading + std::string("     1 1:a\0", 11) + "\n", 2, 11, "NUL byte in the predictions"},
      {"a CSV row cut short", "inst#,actual,predicted,error\n1,1:a\n", 2, 6, "the row ends before its predicted value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      readPredictions(c.text);
      ADD_FAILURE() << "read";
    } catch (const InputError& error) {
      EXPECT_EQ(error.diagnostic().line, c.line);
      EXPECT_EQ(error.diagnostic().column, c.column);
      EXPECT_EQ(error.diagnostic().message, c.message);
    }
  }
}

}  // namespace
}  // namespace quorvane::printout
