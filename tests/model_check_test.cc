#include "printout/model_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "printout/model.h"

namespace quorvane::printout {
namespace {

// outlook = sunny: yes, = rainy: no.
Model small() {
  Model model;
  model.attributes = {{"outlook", false, {"sunny", "rainy"}, false}};
  model.classes = {"yes", "no"};
  Tree tree;
  tree.nodes.resize(3);
  tree.nodes[0].end = 3;
  for (std::size_t i = 1; i < 3; ++i) {
    tree.nodes[i].end = i + 1;
    tree.nodes[i].leaf = true;
    tree.nodes[i].values = {i};
    tree.nodes[i].classCode = i;
    tree.nodes[i].distribution = {2.0 - static_cast<double>(i), static_cast<double>(i) - 1};
    tree.nodes[i].line = i;
  }
  model.members = {tree};
  return model;
}

TEST(ModelCheckTest, AModelOfTheFormPassesAndEachFaultIsNamed) {
  EXPECT_NO_THROW(checkModel(small()));
  struct Case {
    const char* message;
    std::function<void(Model&)> change;
  };
  const Case cases[] = {
      {"it has no tree", [](Model& m) { m.members.clear(); }},
      {"a model of classes without a class", [](Model& m) { m.classes.clear(); }},
      {"member 1, node 1 (line 1): value code 3 out of range", [](Model& m) { m.members[0].nodes[1].values = {3}; }},
      {"member 1, node 2 (line 2): a distribution without one entry a class",
       [](Model& m) { m.members[0].nodes[2].distribution = {1}; }},
      {"member 1, node 1 (line 1): a numeric test on a nominal attribute",
       [](Model& m) { m.members[0].nodes[1].test = printout::Test::Less; }},
      {"member 1, node 2 (line 2): a weight that is negative or not finite",
       [](Model& m) { m.members[0].nodes[2].weight = NAN; }},
      {"member 1, node 1 (line 1): a leaf with children or a node without",
       [](Model& m) { m.members[0].nodes[1].end = 3; }},
      {"a vote without one weight a member", [](Model& m) { m.combination = Combination::Vote; }},
      {"a value of 'outlook' holds a NUL byte, which a C string cannot",
       [](Model& m) { m.attributes[0].values[1] = std::string("ra\0iny", 6); }},
      {"the column of 'outlook' out of range", [](Model& m) { m.attributes[0].column = 1; }},
      // The other tree families.
      {"member 1, node 2 (line 2): prediction values without one a class", [](Model& m) {
         m.members[0].kind = MemberKind::Alternating;
         for (Node& node : m.members[0].nodes) node.scores() = {0.5, -0.5};
         m.members[0].nodes[2].scores() = {0.5};
       }},
      {"member 1, node 1 (line 1): class model out of range", [](Model& m) { m.members[0].nodes[1].classModel = 1; }},
      {"member 1, node 1 (line 1): logistic functions without one a class", [](Model& m) {
         m.members[0].classModels.resize(1);
         m.members[0].classModels[0].logits.resize(1);
         m.members[0].nodes[1].classModel = 1;
       }},
      {"member 1, node 1 (line 1): a count label that is no value of its attribute", [](Model& m) {
         ClassModel& bayes = m.members[0].classModels.emplace_back();
         bayes.naiveBayes = true;
         bayes.priors = {0.5, 0.5};
         CountTable& table = bayes.tables.emplace_back();
         table.totals = {3, 3};
         table.labels.push_back({3, 0, 0, {2, 2}});
         m.members[0].nodes[1].classModel = 1;
       }},
      // A constructed split: a class's probability by a logistic model.
      {"member 1, node 1 (line 1): a constructed split's model out of range",
       [](Model& m) { m.members[0].nodes[1].splitModel = 1; }},
      {"member 1, node 1 (line 1): a constructed split's class out of range", [](Model& m) {
         m.members[0].classModels.resize(1);
         m.members[0].classModels[0].logits.resize(2);
         m.members[0].nodes[1].splitModel = 1;
         m.members[0].nodes[1].splitClass = 3;
         m.members[0].nodes[1].test = printout::Test::LessEqual;
       }},
      {"member 1, node 1 (line 1): a constructed split's test is not '<=' or '>'", [](Model& m) {
         m.members[0].classModels.resize(1);
         m.members[0].classModels[0].logits.resize(2);
         m.members[0].nodes[1].splitModel = 1;
         m.members[0].nodes[1].splitClass = 1;
       }},
      {"'outlook' in a column taken", [](Model& m) {
         m.columns = {"outlook", "play"};
         m.classColumn = 1;
         m.attributes[0].column = 1;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Model model = small();
    c.change(model);
    try {
      checkModel(model);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("the model cannot be written as a header: ") + c.message);
    }
  }
}

}  // namespace
}  // namespace quorvane::printout
