// The self-test's plan as data: which columns it holds, each row's values,
// and what each row must give, before any C is written.

#include "classifier/check_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printout/data_set.h"
#include "printout/model_reader.h"
#include "printout/predictions.h"

namespace quorvane::classifier {
namespace {

// A tree on outlook and humidity; the data set also holds temperature,
// which the tree does not read, and windy, which it does not either.
constexpr const char* kTree = R"(Options: -B

pruned tree
------------------

outlook = overcast: yes (4.0)
outlook != overcast
|   humidity <= 75: yes (5.0/1.0)
|   humidity > 75: no (5.0/1.0)

Number of Leaves  : 	3

Size of the tree : 	5

=== Confusion Matrix ===

 a b   <-- classified as
 8 1 | a = yes
 1 4 | b = no
)";

constexpr const char* kData = R"(@relation weather
@attribute outlook {sunny,overcast,rainy}
@attribute temperature numeric
@attribute humidity numeric
@attribute windy {TRUE,FALSE}
@attribute play {yes,no}
@data
sunny,85,85,FALSE,no
overcast,83,86.50,FALSE,yes
?,70,?,TRUE,yes
)";

constexpr const char* kPredictions = R"(
=== Predictions on test data ===

 inst#     actual  predicted error distribution
     1      2:no       2:no       0.167,*0.833
     2     1:yes      1:yes       *1,0
     3     1:yes      1:yes       *0.5,0.5
)";

printout::Model read(const std::string& text) {
  const printout::ReadResult read = printout::readModel(text);
  EXPECT_TRUE(read.errors.empty()) << (read.errors.empty() ? "" : read.errors[0].message);
  return read.model;
}

TEST(CheckPlanTest, HoldsTheColumnsTheModelReadsAndWhatEachRowMustGive) {
  const printout::Model model = read(kTree);
  const printout::DataSet data = printout::readDataSet(kData);
  const printout::Predictions predictions = printout::readPredictions(kPredictions);
  const Plan plan = makeCheckPlan(model, data, &predictions);

  ASSERT_EQ(plan.coded.size(), 1u);
  EXPECT_EQ(plan.coded[0].attribute, "outlook");
  EXPECT_EQ(plan.coded[0].data, 0u);
  ASSERT_EQ(plan.texts.size(), 1u);
  EXPECT_EQ(plan.texts[0].attribute, "humidity");
  EXPECT_EQ(plan.texts[0].data, 2u);

  EXPECT_EQ(plan.rows, 3u);
  EXPECT_EQ(plan.codes, (std::vector<std::size_t>{1, 2, 0})) << "codes from 1, 0 for a missing value";
  EXPECT_EQ(plan.numberPieces, (std::vector<std::string>{"85", "86.5", "?"}))
      << "each number as the shortest text that reads back as the data's";
  EXPECT_TRUE(plan.firstPiece.empty()) << "a row a piece";

  EXPECT_TRUE(plan.fromPredictions);
  EXPECT_EQ(plan.decimals, 3u);
  EXPECT_EQ(plan.scale, 1000u);
  EXPECT_EQ(plan.expectedClass, (std::vector<std::size_t>{2, 1, 1}));
  EXPECT_EQ(plan.shares, (std::vector<std::size_t>{167, 833, 1000, 0, 500, 500}));
  EXPECT_EQ(plan.incomplete, (std::vector<std::size_t>{0, 0, 1})) << "the third row misses outlook and humidity";
}

TEST(CheckPlanTest, WithoutPredictionsTheClassColumnIsExpected) {
  const Plan plan = makeCheckPlan(read(kTree), printout::readDataSet(kData), nullptr);
  EXPECT_FALSE(plan.fromPredictions);
  EXPECT_EQ(plan.expectedClass, (std::vector<std::size_t>{2, 1, 1}));
}

TEST(CheckPlanTest, LongRowsOfNumbersArePiecesWithinWhatCompilersTake) {
  std::string data = "@relation wide\n";
  const std::size_t columns = 600;
  for (std::size_t c = 0; c < columns; ++c) data += "@attribute a" + std::to_string(c) + " numeric\n";
  data += "@attribute class {x,y}\n@data\n";
  std::string row;
  for (std::size_t c = 0; c < columns; ++c) row += "1234567.125,";
  data += row + "x\n";
  // A tree that reads every column: one test a column, each on the last branch.
  std::string deep = "pruned tree\n------------------\n\n";
  for (std::size_t c = 0; c < columns; ++c) {
    const std::string bars = [&] {
      std::string b;
      for (std::size_t i = 0; i < c; ++i) b += "|   ";
      return b;
    }();
    deep += bars + "a" + std::to_string(c) + " <= 0.5: x (1.0)\n";
    deep += bars + "a" + std::to_string(c) + " > 0.5" + (c + 1 == columns ? ": y (1.0)\n" : "\n");
  }
  deep += "\nNumber of Leaves  : \t" + std::to_string(columns + 1) + "\n\nSize of the tree : \t" +
          std::to_string(2 * columns + 1) + "\n";
  const Plan plan = makeCheckPlan(read(deep), printout::readDataSet(data), nullptr);
  ASSERT_EQ(plan.texts.size(), columns);
  ASSERT_GT(plan.numberPieces.size(), 1u);
  ASSERT_EQ(plan.firstPiece, (std::vector<std::size_t>{0}));
  std::string joined;
  for (const std::string& piece : plan.numberPieces) {
    EXPECT_LE(piece.size(), kPieceSize);
    joined += (joined.empty() ? "" : ",") + piece;
  }
  EXPECT_EQ(joined + ",", row) << "the pieces are the row's numbers, split between values";
}

TEST(CheckPlanTest, InputsThatDoNotFitAreRefusedAtTheirLine) {
  const printout::Model model = read(kTree);
  const printout::DataSet data = printout::readDataSet(kData);
  const printout::Predictions short_ = printout::readPredictions(
      "\n=== Predictions on test data ===\n\n inst#     actual  predicted error distribution\n"
      "     1      2:no       2:no       0.167,*0.833\n");
  try {
    makeCheckPlan(model, data, &short_);
    FAIL() << "one row of predictions for three rows of data";
  } catch (const CheckError& error) {
    EXPECT_EQ(error.source(), CheckError::Source::Predictions);
    EXPECT_EQ(error.diagnostic().line, 5u) << "the last row of predictions";
  }
  const printout::DataSet noHumidity = printout::readDataSet(
      "@relation w\n@attribute outlook {sunny,overcast,rainy}\n@attribute play {yes,no}\n@data\nsunny,no\n");
  EXPECT_THROW(makeCheckPlan(model, noHumidity, nullptr), CheckError);
}

}  // namespace
}  // namespace quorvane::classifier
