// What a printout cannot fix: each loss warned of at the line that shows it,
// once, and the facts the user gives (the learner's options, the data set)
// taking the place of the assumptions.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "printout/data_set.h"
#include "printout/model.h"
#include "printout/model_reader.h"
#include "tests/samples.h"

namespace quorvane::printout {
namespace {

using quorvane::testing::sample;

// `text` without its lines that begin with `start`.
std::string withoutLinesStarting(const std::string& text, const std::string& start) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    if (text.compare(at, start.size(), start) != 0) out.append(text, at, end - at);
    at = end;
  }
  return out;
}

struct Warned {
  std::size_t line;
  std::string says;
};

// Reads `text` with `facts`, expects it read, and expects exactly `warned`.
Model readWarning(const std::string& text, const std::vector<Warned>& warned, const ReadFacts& facts = {}) {
  const ReadResult read = readModel(text, facts);
  EXPECT_TRUE(read.errors.empty()) << (read.errors.empty() ? "" : read.errors[0].message);
  EXPECT_EQ(read.warnings.size(), warned.size());
  for (std::size_t i = 0; i < warned.size() && i < read.warnings.size(); ++i) {
    EXPECT_EQ(read.warnings[i].line, warned[i].line) << read.warnings[i].message;
    EXPECT_NE(read.warnings[i].message.find(warned[i].says), std::string::npos) << read.warnings[i].message;
  }
  EXPECT_EQ(read.model.caveats.size(), warned.size()) << "a caveat for the header a warning";
  return read.model;
}

const char kIrisData[] =
    "% iris, two rows\n@relation iris\n@attribute sepallength numeric\n@attribute sepalwidth numeric\n"
    "@attribute petallength numeric\n@attribute petalwidth numeric\n"
    "@attribute class {Iris-setosa,Iris-versicolor,Iris-virginica}\n@data\n"
    "5.1,3.5,1.4,0.2,Iris-setosa\n7.0,3.2,4.7,1.4,Iris-versicolor\n";

ReadFacts withData(const DataSet& data) {
  ReadFacts facts;
  facts.data = &data;
  return facts;
}

ReadFacts withOptions(const std::string& options) {
  ReadFacts facts;
  facts.options = options;
  facts.optionsGiven = true;
  return facts;
}

// A whole printout with its options warns of nothing it fixes; cut out
// without them, the assumption is said at the model's first line, and the
// user's options replace it.
TEST(Caveats, OptionsCutAwayAreSaidAndTakenFromTheUser) {
  const std::string whole = sample("single/labor.pruneda.txt");  // `Options: -A`
  const std::string cut = withoutLinesStarting(whole, "Options:");
  const Model laplace = readWarning(whole, {{7, "counts are printed with 2 decimals"}});
  const Model assumed = readWarning(cut, {{3, "shows no options"}, {6, "counts are printed with 2 decimals"}});
  EXPECT_TRUE(assumed.members[0].nodes[1].classScores().empty()) << "read as without -A";
  const Model given = readWarning(cut, {{6, "counts are printed with 2 decimals"}}, withOptions("-C 0.25 -M 2 -A"));
  EXPECT_EQ(given.members[0].nodes[1].distribution, laplace.members[0].nodes[1].distribution);

  // The shrinkage of an additive ensemble.
  const std::string additive = withoutLinesStarting(sample("number/cpu.addrepS.txt"), "Options:");
  EXPECT_EQ(readWarning(additive, {{3, "shrinkage is taken as 1"}, {20, "values are printed with 2 decimals"}}).shrinkage,
            1.0);
  EXPECT_EQ(readWarning(additive, {{20, "values are printed with 2 decimals"}}, withOptions("-S 0.5 -I 5")).shrinkage,
            0.5);
}

// Without a confusion matrix the classes are numbered as met, a class no
// leaf names is not there: said, and fixed by the data set's declaration.
TEST(Caveats, ClassOrderFromTheDataSet) {
  const std::string cut = "petalwidth <= 0.6: Iris-setosa (50.0)\npetalwidth > 0.6: Iris-virginica (100.0/50.0)\n";
  const Model met = readWarning(cut, {{1, "no options"}, {1, "declares no class order"}});
  EXPECT_EQ(met.classes, (std::vector<std::string>{"Iris-setosa", "Iris-virginica"}));
  const DataSet data = readDataSet(kIrisData);
  const Model declared = readWarning(cut, {{2, "misclassified rows"}}, [&] {
    ReadFacts facts = withData(data);
    facts.options = "-C 0.25";
    facts.optionsGiven = true;
    return facts;
  }());
  EXPECT_EQ(declared.classes, (std::vector<std::string>{"Iris-setosa", "Iris-versicolor", "Iris-virginica"}));
  EXPECT_EQ(declared.members[0].nodes[2].classCode, 3u);
  // Three classes now: the 50 errors are split between the two others.
  EXPECT_EQ(declared.members[0].nodes[2].distribution, (std::vector<double>{0.25, 0.25, 0.5}));
  EXPECT_EQ(declared.columns.size(), 5u);
  EXPECT_EQ(declared.classColumn, 5u);
  EXPECT_EQ(declared.attributes[0].column, 4u);
}

// Nominal values take the declared order and codes; a data set that does not
// match the printout is refused at the printout's line that names the
// mismatch.
TEST(Caveats, DataSetFixesValueOrderOrIsRefusedAtTheLine) {
  const std::string tree =
      "Options: -C 0.25\n\noutlook = rainy: yes (2.0)\noutlook = sunny\n|   windy <= 0: no (3.0)\n|   windy > 0: yes (1.0)\n"
      "\n=== Confusion Matrix ===\n\n a b\n 3 0 | a = yes\n 0 3 | b = no\n";
  const DataSet weather =
      readDataSet("@relation w\n@attribute outlook {sunny,overcast,rainy}\n@attribute windy numeric\n"
                  "@attribute play {yes,no}\n@data\nsunny,0,no\n");
  const Model model = readWarning(tree, {}, withData(weather));
  const Attribute& outlook = model.attributes[0];
  EXPECT_EQ(outlook.values, (std::vector<std::string>{"sunny", "overcast", "rainy"}));
  EXPECT_TRUE(outlook.valuesDeclared);
  EXPECT_EQ(model.members[0].nodes[1].values, (std::vector<std::size_t>{3}));  // rainy
  EXPECT_EQ(model.members[0].nodes[2].values, (std::vector<std::size_t>{1}));  // sunny

  struct Case {
    const char* what;
    const char* data;
    std::size_t line;
    std::size_t column;
    const char* says;
  };
  const Case cases[] = {
      {"an attribute the data lacks", "@relation w\n@attribute outlook {sunny,rainy}\n@attribute play {yes,no}\n@data\n", 5,
       5, "declares no attribute 'windy'"},
      {"a value the data lacks", "@relation w\n@attribute outlook {sunny}\n@attribute windy numeric\n@attribute play {yes,no}\n@data\n",
       3, 11, "declares no value 'rainy' of 'outlook'"},
      {"an attribute of the other kind",
       "@relation w\n@attribute outlook {sunny,rainy}\n@attribute windy {0,1}\n@attribute play {yes,no}\n@data\n", 5, 5,
       "the model uses 'windy' as numeric, but the data set declares it nominal"},
      {"no attribute holds the classes",
       "@relation w\n@attribute outlook {sunny,rainy}\n@attribute windy numeric\n@attribute play {yes,maybe}\n@data\n", 3,
       1, "declares every class"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DataSet data = readDataSet(c.data);
    const ReadResult read = readModel(tree, withData(data));
    ASSERT_EQ(read.errors.size(), 1u);
    EXPECT_EQ(read.errors[0].line, c.line);
    EXPECT_EQ(read.errors[0].column, c.column);
    EXPECT_NE(read.errors[0].message.find(c.says), std::string::npos) << read.errors[0].message;
  }
}

// Split points rounded in print: one equal to an enclosing bound, or that
// leaves its branch empty, is said at its line; without data, that split
// points of few decimals may be rounded; with data, only one that rows of
// the data lie within the rounding of.
TEST(Caveats, RoundedSplitPointsAreSaidAtTheirLine) {
  const std::string glass =
      "Options: -S 1\n\nRandomTree\n==========\n\n"
      "RI < 1.52\n|   RI < 1.52 : a (3/0)\n|   RI >= 1.52 : b (2/0)\nRI >= 1.52 : b (5/0)\n\nSize of the tree : 5\n"
      "\n=== Confusion Matrix ===\n\n a b\n 3 0 | a = a\n 0 7 | b = b\n";
  const Warned printed{6, "split points are printed with at most 2 decimals"};
  readWarning(glass, {printed, {7, "is that of line 6"}});
  const std::string empty = glass.substr(0, glass.find("|   RI < 1.52")) + "|   RI < 1.4 : a (3/0)\n|   RI >= 1.4 : b (2/0)\n" +
                            glass.substr(glass.find("RI >= 1.52 : b (5/0)"));
  readWarning(empty, {printed});
  const std::string contradicting = glass.substr(0, glass.find("|   RI < 1.52")) +
                                    "|   RI < 1.6 : a (3/0)\n|   RI >= 1.6 : b (2/0)\n" +
                                    glass.substr(glass.find("RI >= 1.52 : b (5/0)"));
  readWarning(contradicting, {printed, {8, "leaves this branch no value"}});
  // Bounds of a subtree closed above do not hold at its sibling's nodes; an
  // enclosing bound holds through tests of other attributes and levels.
  const std::string head = glass.substr(0, glass.find("|   RI < 1.52"));
  const std::string tail = "RI >= 1.52 : b (5/0)\n\n";
  const std::string closed = head + "|   K < 0.5\n|   |   RI < 1.4 : a (1/0)\n|   |   RI >= 1.4 : b (1/0)\n" +
                             "|   K >= 0.5\n|   |   RI < 1.4 : a (1/0)\n|   |   RI >= 1.4 : b (1/0)\n" + tail +
                             "Size of the tree : 9\n\n=== Confusion Matrix ===\n\n a b\n 2 0 | a = a\n 0 7 | b = b\n";
  readWarning(closed, {printed});
  const std::string deep = head + "|   K < 0.5\n|   |   RI < 1.4 : a (1/0)\n|   |   RI >= 1.4 : b (1/0)\n" +
                           "|   K >= 0.5\n|   |   RI < 1.3 : a (1/0)\n|   |   RI >= 1.3\n" +
                           "|   |   |   RI < 1.52 : a (1/0)\n|   |   |   RI >= 1.52 : b (1/0)\n" + tail +
                           "Size of the tree : 11\n\n=== Confusion Matrix ===\n\n a b\n 3 0 | a = a\n 0 7 | b = b\n";
  readWarning(deep, {printed, {13, "is that of line 6"}});

  const std::string single = glass.substr(0, glass.find("|   RI < 1.52")) + "|   K < 0.5 : a (3/0)\n|   K >= 0.5 : b (2/0)\n" +
                             glass.substr(glass.find("RI >= 1.52 : b (5/0)"));
  const DataSet near = readDataSet(
      "@relation g\n@attribute RI numeric\n@attribute K numeric\n@attribute c {a,b}\n@data\n1.51761,0.1,a\n1.52101,0.9,b\n"
      "1.5,0.49,a\n1.52,0.2,b\n");
  readWarning(single, {{6, "2 rows of the data set lie within 0.005 of it"}}, withData(near));
  const DataSet far = readDataSet(
      "@relation g\n@attribute RI numeric\n@attribute K numeric\n@attribute c {a,b}\n@data\n1.5,0.1,a\n1.6,0.9,b\n");
  readWarning(single, {}, withData(far));
}

// Coefficients printed with 4 decimals always say so; with the data set, by
// how much a prediction can move.
TEST(Caveats, RoundedCoefficientsAreBoundedByTheData) {
  const std::string m5 = sample("number/cpu.m5.txt");
  readWarning(m5, {{16, "give the data set with --data to bound by how much"}});
  const DataSet cpu = readDataSet(
      "@relation cpu\n@attribute MYCT numeric\n@attribute MMIN numeric\n@attribute MMAX numeric\n"
      "@attribute CACH numeric\n@attribute CHMIN numeric\n@attribute CHMAX numeric\n@attribute class numeric\n@data\n"
      "125,256,6000,256,16,128,198\n29,8000,32000,32,8,32,269\n");
  const Model model = readWarning(m5, {{16, "on the data set, by up to"}}, withData(cpu));
  ASSERT_EQ(model.caveats.size(), 1u);
  EXPECT_NE(model.caveats[0].find("4 decimals"), std::string::npos) << model.caveats[0];
}

// A conjunctive rule's shares printed with 6 decimals are said once, at the
// first line of them; shares that are whole (1 and 0) lose nothing.
TEST(Caveats, RoundedRuleDistributionsAreSaidAtTheirLine) {
  const std::string conjunctive = sample("rules/vote.conj.txt");
  const Model rounded = readWarning(conjunctive, {{11, "distributions are printed with 6 decimals"}});
  ASSERT_EQ(rounded.caveats.size(), 1u);
  EXPECT_NE(rounded.caveats[0].find("up to 5e-07"), std::string::npos) << rounded.caveats[0];
  std::string whole = conjunctive;
  whole.replace(whole.find("0.059829\t0.940171\t"), 18, "0\t1\t");
  whole.replace(whole.find("0.988439\t0.011561\t"), 18, "1\t0\t");
  readWarning(whole, {});
}

}  // namespace
}  // namespace quorvane::printout
