// The readers of rule models on damaged copies of the sample printouts:
// each refused at the damaged line, not at the title or the first rule; and
// what the data set fixes that the printout does not.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "printout/data_set.h"
#include "printout/model.h"
#include "printout/model_reader.h"
#include "tests/samples.h"

namespace quorvane::printout {
namespace {

using quorvane::testing::editLine;
using quorvane::testing::sample;

struct Damage {
  const char* name;
  const char* sample;  // under rules/
  std::size_t line;    // the line edited
  std::optional<std::string> replacement;
  bool insert;
  std::size_t errorLine;
  const char* says;  // a part of the message
};

TEST(RuleReaders, DamagedInputsAreRefusedAtTheDamagedLine) {
  const Damage cases[] = {
      // Rule lists.
      {"a rule list's rule cut in the middle", "iris.ripper.txt", 6, std::string("(petallength <= 1.9) and (petalw"), false,
       6, "expected a rule 'CONDITIONS => ATTRIBUTE=CLASS (W/E)'"},
      {"a stray line after the last rule", "iris.ripper.txt", 8, std::string("(petalwidth <= 1.0) => class=Iris-setosa (1.0/0.0)"),
       true, 8, "a line after the rule without conditions"},
      {"a broken split point", "iris.ripper.txt", 6, std::string("(petallength <= 1.9x) => class=Iris-setosa (50.0/0.0)"),
       false, 6, "'1.9x' is not a number"},
      {"a list without its last rule", "labor.ripper.txt", 8, std::nullopt, false, 8, "ends without its last rule"},
      {"counts that do not match the rules", "labor.ripper.txt", 10, std::string("Number of Rules : 5"), false, 10,
       "the printout counts 5"},
      // Decision lists of partial trees.
      {"a decision list's rule cut after AND", "iris.partial.txt", 8, std::nullopt, false, 8,
       "the rule ends without its answer"},
      {"a broken split point", "iris.partial.txt", 7, std::string("petalwidth <= 1.7x AND"), false, 7, "'1.7x' is not a number"},
      {"a stray line after the last rule", "iris.partial.txt", 11, std::string("petalwidth <= 9: Iris-setosa (1.0)"), true,
       11, "expected 'Number of Rules : N'"},
      // One-attribute rules.
      {"an interval without its class", "labor.onerule.txt", 3, std::string("\t< 2.9\t-> "), false, 3,
       "expected '\\tVALUE\\t-> CLASS' or an interval"},
      {"a line after the '?' line", "labor.onerule.txt", 6, std::string("\t< 1\t-> bad"), true, 6,
       "a line after the '?' line"},
      {"a broken interval", "labor.onerule.txt", 3, std::string("\t< 2.9.1\t-> bad"), false, 3, "'2.9.1' is not a number"},
      {"no count of rows correct", "weather.numeric.onerule.txt", 6, std::string(""), false, 6,
       "expected '(C/N instances correct)'"},
      // Ripple-down rules.
      {"an exception indented two levels", "iris.rippledown.txt", 7,
       std::string("                             Except (petalwidth > 1.75) => class = Iris-virginica  (29.0/0.0) [14.0/0.0]"),
       false, 7, "2 levels below the rule above it"},
      {"an exception cut in the middle", "iris.rippledown.txt", 6, std::string("           Except (petallength > 2.45) => cla"),
       false, 6, "expected the held-out counts"},
      {"an exception without its held-out counts", "iris.rippledown.txt", 6,
       std::string("           Except (petallength > 2.45) => class = Iris-versicolor  (67.0/0.0)"), false, 6,
       "held-out counts"},
      // A single conjunctive rule.
      {"a share missing", "vote.conj.txt", 11, std::string("0.059829\t"), false, 11, "one share a class"},
      {"no class distributions", "vote.conj.txt", 8, std::nullopt, false, 6, "without its class distributions"},
      // PRISM-style rules.
      {"a rule cut before then", "contact-lenses.prism.txt", 6, std::string("   and spectacle-prescrip = hypermetrope"), false,
       7, "expected '   and CONDITION' or ' then CLASS'"},
      {"a stray line after the last rule", "contact-lenses.prism.txt", 30, std::string("   and age = young then none"), true,
       30, "expected a rule 'If A = v'"},
      // Decision tables.
      {"a broken interval", "labor.dtable.txt", 23, std::string("'(2.65x-inf)'                   ?                              good"),
       false, 23, "cannot read interval"},
      {"an entry cut in the middle", "labor.dtable.txt", 24, std::string("'(-inf-2.65]'                  no"), false, 24,
       "an entry without a cell for 'class'"},
      {"entries that do not match the count", "labor.dtable.txt", 7, std::string("Number of Rules : 8"), false, 29,
       "the printout counts 8"},
      {"its rules not printed", "labor.dtable.txt", 18, std::string(""), false, 4, "whose rules are not printed"},
      {"a table of numbers", "labor.dtable.txt", 22, std::string("'(-inf-2.65]'                  ?                              2.5"),
       false, 22, "a decision table of numbers"},
      // Model rules.
      {"a condition cut in the middle", "cpu.m5rules.txt", 8, std::string("\tCHMIN <="), false, 8,
       "cannot read condition 'CHMIN <='"},
      {"a broken coefficient", "cpu.m5rules.txt", 12, std::string("\t-0.00x55 * MYCT"), false, 12, "is not a number"},
      {"a rule without IF before the last", "cpu.m5rules.txt", 7, std::string(""), false, 7, "expected IF"},
      {"a rule more than counted", "cpu.m5rules.txt", 62, std::string("Rule: 6"), true, 62, "a rule more than the 5"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(std::string(c.sample) + ": " + c.name);
    const std::string text = editLine(sample(std::string("rules/") + c.sample), c.line, c.replacement, c.insert);
    const ReadResult result = readModel(text);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0].line, c.errorLine) << result.errors[0].message;
    EXPECT_NE(result.errors[0].message.find(c.says), std::string::npos) << result.errors[0].message;
  }
}

// Decision lists told from trees by the blank line between rules, or by
// their count of rules: one of one-condition rules, and one of its last rule
// alone.
TEST(RuleReaders, DecisionListsWithoutAndAreToldFromTrees) {
  const ReadResult oneCondition = readModel(
      "RULE decision list\n------------------\n\npetalwidth <= 0.6: Iris-setosa (50.0)\n\n: Iris-virginica (100.0/50.0)\n\n"
      "Number of Rules  : \t2\n");
  ASSERT_TRUE(oneCondition.errors.empty()) << oneCondition.errors[0].message;
  EXPECT_EQ(oneCondition.model.members[0].kind, MemberKind::RuleList);
  EXPECT_EQ(oneCondition.model.members[0].nodes.size(), 2u);
  const ReadResult alone = readModel("RULE decision list\n------------------\n\n: good (57.0/20.0)\n\nNumber of Rules  : \t1\n");
  ASSERT_TRUE(alone.errors.empty()) << alone.errors[0].message;
  EXPECT_EQ(alone.model.members[0].kind, MemberKind::RuleList);
  // A tree of one leaf is a tree.
  const ReadResult leaf = readModel(
      "pruned tree\n------------------\n: good (57.0/20.0)\n\nNumber of Leaves  : \t1\n\nSize of the tree : \t1\n");
  ASSERT_TRUE(leaf.errors.empty()) << leaf.errors[0].message;
  EXPECT_EQ(leaf.model.members[0].kind, MemberKind::Tree);
}

// A rule list wrapped in a filter that only removes attributes is read as
// the list alone, its classes in the order the filtered header declares.
TEST(RuleReaders, AWrappedRuleListIsReadAsItsList) {
  const std::string text =
      "FilteredLearner using toolkit.learners.rules.LIST on data filtered through "
      "toolkit.filters.unsupervised.attribute.Remove -V -R 4,3,5\n\nFiltered Header\n"
      "@relation 'iris-Remove'\n\n@attribute petalwidth numeric\n@attribute petallength numeric\n"
      "@attribute class {Iris-virginica,Iris-setosa,Iris-versicolor}\n\n@data\n\n\nClassifier Model\n" +
      sample("rules/iris.ripper.txt").substr(1, 300);
  const std::size_t end = text.find("Number of Rules : 3\n");
  ASSERT_NE(end, std::string::npos);
  const ReadResult result = readModel(text.substr(0, end + 20));
  ASSERT_TRUE(result.errors.empty()) << result.errors[0].line << ": " << result.errors[0].message;
  ASSERT_EQ(result.model.members.size(), 1u);
  EXPECT_EQ(result.model.members[0].kind, MemberKind::RuleList);
  EXPECT_EQ(result.model.members[0].nodes.size(), 3u);
  EXPECT_EQ(result.model.classes, (std::vector<std::string>{"Iris-virginica", "Iris-setosa", "Iris-versicolor"}));
  // The last rule's class, virginica, is code 1 now.
  EXPECT_EQ(result.model.members[0].nodes[2].classCode, 1u);
}

// PRISM-style rules: the learner reads a missing value as the attribute's
// first declared value. Without the data set that value is unknown (a
// missing value gives no answer); with it, a condition on the first value
// holds for a missing value and one on another value does not.
TEST(RuleReaders, PrismRulesTakeAMissingValueAsTheFirstDeclaredOnlyWithTheDataSet) {
  const std::string text = sample("rules/contact-lenses.prism.txt");
  const ReadResult alone = readModel(text);
  ASSERT_TRUE(alone.errors.empty());
  const Attribute& astigmatism = alone.model.attributes[alone.model.members[0].nodes[0].conditions()[0].attribute];
  EXPECT_EQ(astigmatism.name, "astigmatism");
  EXPECT_FALSE(astigmatism.valuesDeclared);
  const DataSet data = readDataSet(
      "@relation lenses\n@attribute age {young, pre-presbyopic, presbyopic}\n"
      "@attribute spectacle-prescrip {myope, hypermetrope}\n@attribute astigmatism {yes, no}\n"
      "@attribute tear-prod-rate {reduced, normal}\n@attribute contact-lenses {soft, hard, none}\n@data\n"
      "young,myope,no,reduced,none\n");
  ReadFacts facts;
  facts.data = &data;
  const ReadResult given = readModel(text, facts);
  ASSERT_TRUE(given.errors.empty()) << given.errors[0].message;
  const Tree& rules = given.model.members[0];
  const Condition& first = rules.nodes[0].conditions()[0];  // astigmatism = no, the second declared value
  EXPECT_EQ(first.missing, MissingCondition::FirstValue);
  EXPECT_EQ(first.values, std::vector<std::size_t>{2});
  EXPECT_TRUE(given.model.attributes[first.attribute].valuesDeclared);
}

}  // namespace
}  // namespace quorvane::printout
