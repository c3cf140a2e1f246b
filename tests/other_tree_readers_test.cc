// The readers of the other tree families (alternating trees, logistic model
// and functional trees, trees with naive-Bayes leaves): what they put in the
// model, and damaged copies of the samples refused at the damaged line.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "printout/data_set.h"
#include "printout/model.h"
#include "printout/model_reader.h"
#include "tests/samples.h"

namespace quorvane::printout {
namespace {

using quorvane::testing::sample;

using quorvane::testing::editLine;

std::string more(const std::string& name) { return sample("more/" + name); }

// Two classes: the sum s of each node held as the class sums -s/2 and s/2,
// in the legend's order whatever the order of the confusion matrix.
TEST(AlternatingReader, HoldsTwoClassValuesAsHalvesOfTheSum) {
  const ReadResult result = readModel(more("vote.alt.txt"));
  ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
  const Model& model = result.model;
  ASSERT_EQ(model.classes, (std::vector<std::string>{"democrat", "republican"}));
  const Tree& tree = model.members.front();
  EXPECT_EQ(tree.kind, MemberKind::Alternating);
  EXPECT_EQ(tree.nodes.size(), 21u);
  EXPECT_EQ(tree.nodes[0].scores(), (std::vector<double>{0.231 / 2, -0.231 / 2}));
  // `(1)physician-fee-freeze = n: -2.009`, its two prediction nodes under it.
  const Node& first = tree.nodes[1];
  EXPECT_EQ(first.test, printout::Test::In);
  EXPECT_EQ(first.scores(), (std::vector<double>{2.009 / 2, -2.009 / 2}));
  EXPECT_EQ(first.end, 4u);
  EXPECT_EQ(model.kind, "an alternating tree: '|  ' level markers, splitters '(k)', prediction values summed");
}

// A printout whose confusion matrix names the classes in another order than
// the legend: each node's values follow its classes.
TEST(AlternatingReader, ValuesFollowTheDeclaredClassOrder) {
  std::string text = more("weather.nominal.logitalt.txt");
  const std::string legend = "Legend: yes, no";
  ASSERT_NE(text.find(legend), std::string::npos);
  text.replace(text.find(legend), legend.size(), "Legend: no, yes");
  const ReadResult result = readModel(text);
  ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
  // The matrix declares yes, then no: `(1)outlook = overcast: 1.568,-1.568`
  // gives no 1.568 now.
  EXPECT_EQ(result.model.classes, (std::vector<std::string>{"yes", "no"}));
  EXPECT_EQ(result.model.members.front().nodes[1].scores(), (std::vector<double>{-1.568, 1.568}));
}

// A logistic leaf's functions one a class; a bare `[A]` term is a number
// unless the data set declares A nominal of two values: then an indicator of
// its second value.
TEST(LeafModelReader, ReadsLogisticModelsAndBareTermsByTheDataSet) {
  const ReadResult plain = readModel(more("labor.logistic.txt"));
  ASSERT_TRUE(plain.errors.empty()) << plain.errors[0].message;
  const Tree& tree = plain.model.members.front();
  ASSERT_EQ(tree.classModels.size(), 1u);
  EXPECT_EQ(tree.nodes[0].classModel, 1u);
  const ClassModel& logistic = tree.classModels[0];
  ASSERT_EQ(logistic.logits.size(), 2u);
  EXPECT_EQ(logistic.logits[0].intercept, -3.66);
  ASSERT_EQ(logistic.logits[0].terms.size(), 6u);
  const Term& bare = logistic.logits[0].terms[4];
  EXPECT_EQ(plain.model.attributes[bare.attribute].name, "longterm-disability-assistance");
  EXPECT_TRUE(plain.model.attributes[bare.attribute].numeric);
  EXPECT_TRUE(bare.values.empty());

  const DataSet data = readDataSet(sample("../checks/labor.arff"));
  ReadFacts facts;
  facts.data = &data;
  const ReadResult withData = readModel(more("labor.logistic.txt"), facts);
  ASSERT_TRUE(withData.errors.empty()) << withData.errors[0].message;
  const Model& model = withData.model;
  const Term& indicator = model.members.front().classModels[0].logits[0].terms[4];
  const Attribute& attribute = model.attributes[indicator.attribute];
  EXPECT_FALSE(attribute.numeric);
  EXPECT_EQ(attribute.values, (std::vector<std::string>{"yes", "no"}));
  EXPECT_EQ(indicator.values, (std::vector<std::size_t>{2}));
  // Warned of where the data set does not tell.
  const auto warnsOfBareTerms = [](const ReadResult& read) {
    for (const Diagnostic& d : read.warnings) {
      if (d.message.find("the value index of a two-valued") != std::string::npos) return d.line == 12;
    }
    return false;
  };
  EXPECT_TRUE(warnsOfBareTerms(plain));
  EXPECT_FALSE(warnsOfBareTerms(withData));
  // `[pension=none]`: the declared code of none.
  const Term& pension = model.members.front().classModels[0].logits[0].terms[3];
  EXPECT_EQ(model.attributes[pension.attribute].values[pension.values.at(0) - 1], "none");
}

// Leaves under splits, their models' blocks in another order: each leaf
// gets the block of its name; the splits compare plainly.
TEST(LeafModelReader, GivesEachLeafTheBlockItNames) {
  const std::string text =
      "\nLogistic model tree\n------------------\npetalwidth <= 0.8: LM_1:10/10 (50)\n"
      "petalwidth > 0.8: LM_2:10/20 (100)\n\nNumber of Leaves  : \t2\n\nSize of the Tree : \t3\n"
      "LM_2:\nClass 0 :\n1 + \n[petalwidth] * 2\n\nClass 1 :\n-1\n\n"
      "LM_1:\nClass 0 :\n3\n\nClass 1 :\n4 + \n[petallength] * 0.5\n\n"
      "=== Confusion Matrix ===\n\n a b   <-- classified as\n 5 0 | a = x\n 0 9 | b = y\n";
  const ReadResult result = readModel(text);
  ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
  const Tree& tree = result.model.members.front();
  ASSERT_EQ(tree.nodes.size(), 3u);
  EXPECT_EQ(tree.splitTolerance, 0);
  EXPECT_EQ(tree.missing, MissingValues::Unanswered);
  const ClassModel& first = tree.classModels.at(tree.nodes[1].classModel - 1);
  const ClassModel& second = tree.classModels.at(tree.nodes[2].classModel - 1);
  EXPECT_EQ(first.number, 1u);
  EXPECT_EQ(first.logits[0].intercept, 3);
  EXPECT_TRUE(first.logits[0].terms.empty());
  EXPECT_EQ(first.logits[1].terms.at(0).coefficient, 0.5);
  EXPECT_EQ(second.number, 2u);
  EXPECT_EQ(second.logits[1].intercept, -1);
  EXPECT_EQ(result.model.kind, "a logistic model tree: '|   ' level markers, leaves ': LM_k' and their logistic models");
}

// Leaf 3's priors from its counts: n_c = 2, 31, 1 (a total less its labels'
// Laplace 1s), (n_c + 1) / (34 + 3); an interval's ends.
TEST(LeafModelReader, ReadsNaiveBayesCountsAndPriors) {
  const ReadResult result = readModel(more("iris.bayestree.txt"));
  ASSERT_TRUE(result.errors.empty()) << result.errors[0].message;
  const Tree& tree = result.model.members.front();
  ASSERT_EQ(tree.classModels.size(), 5u);
  const ClassModel& leaf3 = tree.classModels[0];
  EXPECT_TRUE(leaf3.naiveBayes);
  EXPECT_FALSE(leaf3.priorsPrinted);
  EXPECT_EQ(leaf3.priors, (std::vector<double>{3.0 / 37, 32.0 / 37, 2.0 / 37}));
  ASSERT_EQ(leaf3.tables.size(), 4u);
  const CountTable& petallength = leaf3.tables[2];
  ASSERT_EQ(petallength.labels.size(), 2u);
  EXPECT_EQ(petallength.labels[0].high, 2.2);
  EXPECT_EQ(petallength.labels[1].low, 2.2);
  EXPECT_EQ(petallength.totals, (std::vector<double>{4, 33, 3}));
  EXPECT_DOUBLE_EQ(tree.splitTolerance, 1e-6);
}

std::string handWritten(const std::string& name) { return sample("../printouts/" + name); }

// A functional tree's splits on constructed values name their models' blocks
// and the class whose probability they compare; a leaf `Class=c` is that
// class alone. Both follow the declared class order.
TEST(LeafModelReader, ReadsConstructedSplitsAndLeavesOfOneClass) {
  const ReadResult iris = readModel(handWritten("functional_iris.txt"));
  ASSERT_TRUE(iris.errors.empty()) << iris.errors[0].message;
  const Tree& tree = iris.model.members.front();
  ASSERT_EQ(tree.nodes.size(), 5u);
  EXPECT_DOUBLE_EQ(tree.splitTolerance, 1e-6);
  // `N0#1 <= 0.5`, `|   N1#2 <= 0.5: FT_2:15/15 (50)`, `|   N1#2 > 0.5: Class=1`.
  const Node& root = tree.nodes[1];
  ASSERT_NE(root.splitModel, 0u);
  EXPECT_EQ(tree.classModels.at(root.splitModel - 1).constructed, "N0#1");
  EXPECT_EQ(root.splitClass, 1u);
  EXPECT_EQ(root.test, printout::Test::LessEqual);
  EXPECT_EQ(root.number, 0.5);
  const Node& inner = tree.nodes[2];
  EXPECT_EQ(tree.classModels.at(inner.splitModel - 1).constructed, "N1#2");
  EXPECT_EQ(inner.splitClass, 2u);
  EXPECT_EQ(tree.classModels.at(inner.classModel - 1).number, 2u) << "a split and a leaf of its own model";
  const Node& oneClass = tree.nodes[3];
  EXPECT_TRUE(oneClass.leaf);
  EXPECT_EQ(oneClass.classModel, 0u);
  EXPECT_EQ(oneClass.classCode, 2u);
  EXPECT_EQ(oneClass.distribution, (std::vector<double>{0, 1, 0}));
  EXPECT_EQ(tree.nodes[4].test, printout::Test::Greater);

  // A data set that declares the classes the other way round.
  const DataSet reversed = readDataSet(
      "@relation labor\n@attribute duration numeric\n@attribute wage-increase-first-year numeric\n"
      "@attribute pension {none,ret_allw,empl_contr}\n@attribute class {good,bad}\n@data\n1,2,none,good\n");
  ReadFacts facts;
  facts.data = &reversed;
  const ReadResult labor = readModel(handWritten("functional_labor.txt"), facts);
  ASSERT_TRUE(labor.errors.empty()) << labor.errors[0].message;
  const Tree& reorderedTree = labor.model.members.front();
  ASSERT_EQ(labor.model.classes, (std::vector<std::string>{"good", "bad"}));
  EXPECT_EQ(reorderedTree.nodes[1].splitClass, 1u) << "N1#1 is P(good), good now code 1";
  EXPECT_EQ(reorderedTree.nodes[1].classCode, 2u) << "Class=0 is bad, now code 2";
  EXPECT_EQ(reorderedTree.nodes[1].distribution, (std::vector<double>{0, 1}));
}

// Damaged copies of each family's samples fail at the damaged line, saying
// what is wrong there; nothing is read from them.
TEST(OtherTreeReaders, RefuseDamagedPrintoutsAtTheDamagedLine) {
  const std::string vote = more("vote.alt.txt");  // splitters on lines 5..24, the legend on 25, sizes 26, 27
  const std::string iris = more("iris.logitalt.txt");
  const std::string logistic = more("labor.logistic.txt");  // LM_1: on line 9, Class 0 on 10, Class 1 on 19
  const std::string bayes = more("iris.bayestree.txt");     // the tree on 5..12, leaf 3's counts from 20
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;
    const char* says;
  };
  const Case cases[] = {
      // Alternating trees.
      {"a branch cut in the middle", editLine(vote, 6, "|  |  (10)education-spen"), 6, "cannot read the splitter's branch"},
      {"a splitter of one branch", editLine(vote, 7, std::nullopt), 6, "a splitter of one branch"},
      {"a branch indented two levels", editLine(vote, 6, "|  |  |  (10)education-spending = n: -0.308"), 6,
       "level jumps"},
      {"a broken value", editLine(vote, 5, "|  (1)physician-fee-freeze = n: -2.0x9"), 5, "is not a number"},
      {"a second branch of another test", editLine(vote, 8, "|  (1)physician-fee-freeze != y: 1.417"), 8,
       "not the other side of its first"},
      {"no legend", editLine(vote, 25, std::nullopt), 25, "'Legend:'"},
      {"sizes that do not count the nodes", editLine(vote, 26, "Tree size (total number of nodes): 29"), 26,
       "its sizes say '29'"},
      {"a stray branch after the sizes", editLine(vote, 28, "|  (11)immigration = n: 0.5"), 28, "after the tree's legend"},
      {"a stray branch after a blank line", editLine(vote, 29, "|  (11)immigration = n: 0.5"), 29, "after the end"},
      {"values of fewer classes than the legend", editLine(iris, 6, "|  (1)petalwidth >= 0.8: -1,0.5"), 6,
       "a prediction of 2 values where the legend"},
      // Logistic model trees.
      {"a function cut after a '+'", editLine(logistic, 17, "[contribution-to-health-plan=none] * 1.34 +"), 18,
       "ends after a '+'"},
      {"a broken coefficient", editLine(logistic, 13, "[wage-increase-second-year] * -0.3x6 +"), 13,
       "is not a number"},
      {"a term of no brackets", editLine(logistic, 12, "wage-increase-first-year * -0.4 +"), 12, "cannot read the term"},
      {"a class's function missing", editLine(logistic, 19, "Class 2 :"), 19, "expected 'Class 1 :'"},
      // The leaf's model is missing then, at the leaf's line, before the
      // block that no leaf names.
      {"a model heading renamed", editLine(logistic, 9, "LM_2:"), 4, "no block of that model"},
      {"totals that do not count the leaves", editLine(logistic, 6, "Number of Leaves  : \t2"), 6,
       "its totals say 2"},
      // Naive-Bayes leaves.
      {"a counts line cut", editLine(bayes, 21, "  'All'                        3.0            32.0"), 21,
       "a label and 3 counts"},
      {"a broken count", editLine(bayes, 25, "  'All'                        3.0            3x.0             2.0"), 25,
       "is not a number"},
      {"no [total] line", editLine(bayes, 22, std::nullopt), 22, "without their '[total]' line"},
      {"a broken interval", editLine(bayes, 29, "  '(-inf2.2]'                  3.0             1.0             1.0"),
       29, "cannot read the interval"},
      {"intervals that do not follow one another",
       editLine(bayes, 30, "  '(2.3-inf)'                  1.0            32.0             2.0"), 30,
       "do not follow one another"},
      {"a leaf whose model is not printed", editLine(bayes, 9, "|   sepalwidth > 2.95: NB 6"), 9,
       "no block of that model"},
      {"a stray tree line after the totals", editLine(bayes, 148, "|   sepallength <= 5.9: NB 7"), 148,
       "after the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readModel(c.text);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].line, c.line) << result.errors[0].message;
    EXPECT_NE(result.errors[0].message.find(c.says), std::string::npos) << result.errors[0].message;
    EXPECT_TRUE(result.model.members.empty());
  }
}

// An ensemble of these trees is read when its members are of one family:
// a logistic model tree beside a functional tree (whose splits have a
// tolerance) or beside a tree of another layout is refused at that member.
TEST(OtherTreeReaders, ReadEnsemblesOfOneFamilyAndRefuseMixedOnesAtTheMember) {
  const auto member = [](const std::string& text) {
    return text.substr(1, text.find("\n\n\nTime") - 1);
  };
  const std::string logistic = member(more("labor.logistic.txt"));  // the second member from line 31
  const std::string functional = member(more("labor.functional.txt"));
  const std::string prunedSample = sample("single/labor.pruned.txt");
  const std::string pruned = member(prunedSample.substr(prunedSample.find("\nPruned")));
  const std::string matrix =
      "\n\n=== Confusion Matrix ===\n\n  a  b   <-- classified as\n 20  0 |  a = bad\n  0 37 |  b = good\n";
  const auto bag = [&](const std::string& second) {
    return "\nAll the base classifiers: \n\n" + logistic + "\n\n\n" + second + matrix;
  };
  const ReadResult same = readModel(bag(logistic));
  ASSERT_TRUE(same.errors.empty()) << same.errors[0].message;
  EXPECT_EQ(same.model.combination, Combination::Mean);
  ASSERT_EQ(same.model.members.size(), 2u);
  EXPECT_EQ(same.model.members[1].classModels.size(), 1u);
  struct Case {
    const char* name;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"a functional tree", bag(functional), "a functional tree where the first is a logistic model tree"},
      {"a tree of another layout", bag(pruned), "a tree of another layout where the first is a logistic model tree"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readModel(c.text);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].line, 31u) << result.errors[0].message;
    EXPECT_NE(result.errors[0].message.find(c.says), std::string::npos) << result.errors[0].message;
  }
}

// What the readers do not read, and constructed splits and leaves of one
// class that do not fit what is printed, are refused at their line.
TEST(OtherTreeReaders, RefuseWhatTheyDoNotReadAtItsLine) {
  const std::string functional = more("iris.functional.txt");
  const std::string cut = "\nFT tree\n------------------\n";
  const std::string iris = handWritten("functional_iris.txt");    // N1#2 split lines 5, 6; its block at 32
  const std::string labor = handWritten("functional_labor.txt");  // FT_N1#1's Class 1 at 16..18
  const std::string oneBlock =
      editLine(editLine(editLine(labor, 16, std::nullopt), 16, std::nullopt), 16, std::nullopt);
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;
    const char* says;
  };
  const Case cases[] = {
      {"a constructed split where no class is declared",
       cut + "N0#1 <= 0.5: FT_1:15/15 (50)\nN0#1 > 0.5: FT_2:15/15 (100)\n", 4, "declares none"},
      {"a leaf of one class where no class is declared",
       cut + "petallength <= 2.5: Class=0\npetallength > 2.5: FT_1:15/15 (100)\n", 4, "declares none"},
      {"a constructed split whose model is not printed", editLine(iris, 32, "FT_N1#7:"), 5, "no block 'FT_N1#2:'"},
      {"a constructed split of a class out of range", editLine(iris, 5, "|   N3#2 <= 0.5: FT_2:15/15 (50)"), 5,
       "names class index '3', and the printout declares 3 classes (0 to 2)"},
      {"a leaf of a class out of range", editLine(iris, 6, "|   N1#2 > 0.5: Class=3"), 6, "class index '3'"},
      {"a constructed value compared with '='", editLine(iris, 4, "N0#1 = 0.5"), 4, "compared with '<=' or '>'"},
      {"a constructed value's model of one function in a tree of two classes", oneBlock, 17,
       "expected 'Class 1 :'"},
      {"a constructed value's model that no split names",
       editLine(iris, 68, "\nFT_N2#9:\nClass 0 :\n1\n\nClass 1 :\n1\n\nClass 2 :\n1\n"), 69, "no leaf or split names"},
      {"a constructed split in a logistic model tree",
       "\nLogistic model tree\n------------------\nN0#1 <= 0.8: LM_1:10/10 (50)\nN0#1 > 0.8: LM_1:10/10 (50)\n\n"
       "Number of Leaves  : \t2\n\nSize of the Tree : \t3\nLM_1:\nClass 0 :\n3\n\nClass 1 :\n4\n\n"
       "=== Confusion Matrix ===\n\n a b   <-- classified as\n 5 0 | a = x\n 0 9 | b = y\n",
       4, "only a functional tree (of 'FT_k' leaves) splits so"},
      {"a leaf of one class in a logistic model tree",
       "\nLogistic model tree\n------------------\npetalwidth <= 0.8: LM_1:10/10 (50)\npetalwidth > 0.8: Class=1\n\n"
       "Number of Leaves  : \t2\n\nSize of the Tree : \t3\nLM_1:\nClass 0 :\n3\n\nClass 1 :\n4\n\n"
       "=== Confusion Matrix ===\n\n a b   <-- classified as\n 5 0 | a = x\n 0 9 | b = y\n",
       5, "only a functional tree (of 'FT_k' leaves) has such leaves"},
      {"a term of a nominal attribute's index",
       cut + "outlook = sunny: LM_1:1/1 (5)\noutlook != sunny: LM_2:1/1 (9)\n\nNumber of Leaves  : \t2\n\n"
             "Size of the Tree : \t3\nLM_1:\nClass 0 :\n1 + \n[outlook] * 2\n\n=== Confusion Matrix ===\n\n"
             " a b   <-- classified as\n 5 0 | a = yes\n 0 9 | b = no\n",
       13, "value index"},
      {"logistic models of classes the printout does not declare", functional.substr(0, functional.find("\n\n\nTime")),
       9, "declares none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = readModel(c.text);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].line, c.line) << result.errors[0].message;
    EXPECT_NE(result.errors[0].message.find(c.says), std::string::npos) << result.errors[0].message;
  }
}

}  // namespace
}  // namespace quorvane::printout
