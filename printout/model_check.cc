#include "printout/model_check.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "printout/lines.h"

namespace quorvane::printout {
namespace {

std::string number(std::size_t value) { return std::to_string(value); }

[[noreturn]] void refuse(const std::string& what) {
  throw std::invalid_argument("the model cannot be written as a header: " + what);
}

std::string nodePlace(std::size_t member, std::size_t node, const Node& n) {
  return "member " + number(member + 1) + ", node " + number(node) + " (line " + number(n.line) + ")";
}

void checkText(std::string_view text, const std::string& what) {
  if (text.size() > kMaxTextSize) refuse(what + " is longer than a C string may be");
  if (text.find('\0') != std::string_view::npos) refuse(what + " holds a NUL byte, which a C string cannot");
}

// `where` names the place of a fault, put in words only when there is one
// (the names of a million nodes would cost more than their checks).
// `codes`: a vector of codes (a term's) or a node's CodeList.
template <typename Codes, typename Where>
void checkCodes(const Attribute& attribute, const Codes& codes, const Where& where) {
  if (attribute.numeric) refuse(where() + ": value codes on the numeric attribute " + quoted(attribute.name));
  for (const std::size_t code : codes) {
    if (code == 0 || code > attribute.values.size()) refuse(where() + ": value code " + number(code) + " out of range");
  }
}

template <typename Where>
void checkTest(const Model& model, const Node& node, const Where& where) {
  if (node.attribute >= model.attributes.size()) refuse(where() + ": attribute out of range");
  const Attribute& attribute = model.attributes[node.attribute];
  switch (node.test) {
    case Test::In:
    case Test::NotIn:
      checkCodes(attribute, node.values, where);
      break;
    case Test::LessEqual:
    case Test::Greater:
    case Test::Less:
    case Test::GreaterEqual:
      if (!attribute.numeric) refuse(where() + ": a numeric test on a nominal attribute");
      if (!std::isfinite(node.number)) refuse(where() + ": a test number that is not finite");
      break;
    case Test::Missing:
      break;
    default:
      refuse(where() + ": an unknown test");
  }
  if (!std::isfinite(node.weight) || node.weight < 0) refuse(where() + ": a weight that is negative or not finite");
}

// The other tree families: an alternating tree's values a class at every
// node, a leaf's class model in range and of one function or count a class.
template <typename Where>
void checkFamilyNode(const Model& model, const Tree& tree, const Node& node, const Where& where) {
  const std::size_t classes = model.classes.size();
  if (model.predictsNumber) refuse(where() + ": an alternating tree or a class model in a model of a number");
  if (tree.kind == MemberKind::Alternating) {
    if (node.scores().size() != classes) refuse(where() + ": prediction values without one a class");
    for (const double v : node.scores()) {
      if (!std::isfinite(v)) refuse(where() + ": a prediction value that is not finite");
    }
    return;
  }
  if (node.classModel > tree.classModels.size()) refuse(where() + ": class model out of range");
  const ClassModel& classModel = tree.classModels[node.classModel - 1];
  if (classModel.naiveBayes) {
    if (classModel.priors.size() != classes) refuse(where() + ": priors without one a class");
    for (const CountTable& table : classModel.tables) {
      if (table.attribute >= model.attributes.size()) refuse(where() + ": a count table's attribute out of range");
      if (table.totals.size() != classes) refuse(where() + ": totals without one a class");
      for (const CountLabel& label : table.labels) {
        if (label.counts.size() != classes) refuse(where() + ": counts without one a class");
        const Attribute& attribute = model.attributes[table.attribute];
        if (attribute.numeric != (label.code == 0) || label.code > attribute.values.size()) {
          refuse(where() + ": a count label that is no value of its attribute");
        }
      }
    }
  } else if (classModel.logits.size() != classes) {
    refuse(where() + ": logistic functions without one a class");
  }
}

// A functional tree's split on a constructed value: a class's probability by
// one of the tree's logistic models, compared with a finite number.
template <typename Where>
void checkConstructedSplit(const Model& model, const Tree& tree, const Node& node, const Where& where) {
  if (model.predictsNumber || tree.kind != MemberKind::Tree) {
    refuse(where() + ": a constructed split outside a tree of classes");
  }
  if (node.splitModel > tree.classModels.size()) refuse(where() + ": a constructed split's model out of range");
  const ClassModel& classModel = tree.classModels[node.splitModel - 1];
  if (classModel.naiveBayes || classModel.logits.size() != model.classes.size()) {
    refuse(where() + ": a constructed split's model is no logistic model of one function a class");
  }
  if (node.splitClass == 0 || node.splitClass > model.classes.size()) {
    refuse(where() + ": a constructed split's class out of range");
  }
  if (node.test != Test::LessEqual && node.test != Test::Greater) {
    refuse(where() + ": a constructed split's test is not '<=' or '>'");
  }
  if (!std::isfinite(node.number)) refuse(where() + ": a test number that is not finite");
}

template <typename Where>
void checkLeaf(const Model& model, const Tree& tree, const Node& node, const Where& where) {
  const std::size_t classes = model.classes.size();
  if (tree.kind == MemberKind::Alternating || node.classModel != 0) return checkFamilyNode(model, tree, node, where);
  if (model.predictsNumber) {
    if (node.linearModel > tree.linearModels.size()) refuse(where() + ": linear model out of range");
    if (node.linearModel == 0 && !std::isfinite(node.value)) refuse(where() + ": a value that is not finite");
    return;
  }
  if (node.distribution.size() != classes) refuse(where() + ": a distribution without one entry a class");
  if (!node.classScores().empty() && node.classScores().size() != classes) {
    refuse(where() + ": class scores without one entry a class");
  }
  if (node.classCode > classes) refuse(where() + ": class code out of range");
  for (const double d : node.distribution) {
    if (!std::isfinite(d)) refuse(where() + ": a distribution entry that is not finite");
  }
  for (const double d : node.classScores()) {
    if (!std::isfinite(d)) refuse(where() + ": a class score that is not finite");
  }
}

// Pre-order with ends: every inner node's children, one after another from
// the node after it, close exactly at its end.
void checkShape(const std::vector<Node>& nodes, std::size_t member) {
  if (nodes.empty()) refuse("member " + number(member + 1) + " has no node");
  if (nodes[0].end != nodes.size()) refuse("member " + number(member + 1) + ": the root does not hold every node");
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    if (node.end <= i || node.end > nodes.size()) refuse(nodePlace(member, i, node) + ": its end is out of range");
    if (node.leaf != (node.end == i + 1)) refuse(nodePlace(member, i, node) + ": a leaf with children or a node without");
    if (node.leaf) continue;
    std::size_t c = i + 1;
    while (c < node.end) {
      if (nodes[c].end <= c || nodes[c].end > node.end) refuse(nodePlace(member, c, nodes[c]) + ": it ends outside its parent");
      c = nodes[c].end;
    }
  }
}

void checkLinearModels(const Model& model, const Tree& tree, std::size_t member) {
  for (const LinearModel& linear : tree.linearModels) {
    const std::string where = "member " + number(member + 1) + ", linear model " + number(linear.number);
    if (!std::isfinite(linear.intercept)) refuse(where + ": an intercept that is not finite");
    for (const Term& term : linear.terms) {
      if (term.attribute >= model.attributes.size()) refuse(where + ": attribute out of range");
      if (!std::isfinite(term.coefficient)) refuse(where + ": a coefficient that is not finite");
      const Attribute& attribute = model.attributes[term.attribute];
      if (attribute.numeric && !term.values.empty()) refuse(where + ": an indicator on a numeric attribute");
      if (!attribute.numeric) checkCodes(attribute, term.values, [&] { return where; });
    }
  }
}

// Each attribute in a column of its own, other than the class's, and within
// the columns where they are listed.
void checkColumns(const Model& model) {
  std::vector<bool> taken(model.columns.size() + 1, false);
  if (model.classColumn > model.columns.size()) refuse("the class's column out of range");
  if (model.classColumn != 0) taken[model.classColumn] = true;
  for (const Attribute& attribute : model.attributes) {
    if (attribute.column == 0) continue;
    if (attribute.column > model.columns.size()) refuse("the column of " + quoted(attribute.name) + " out of range");
    if (taken[attribute.column]) refuse(quoted(attribute.name) + " in a column taken");
    taken[attribute.column] = true;
  }
}

// A rule list: rules in pre-order by their exceptions, every one a leaf
// with its answer, its conditions' tests in range.
void checkRules(const Model& model, const Tree& tree, std::size_t m) {
  const std::vector<Node>& rules = tree.nodes;
  if (rules.empty()) refuse("member " + number(m + 1) + " has no rule");
  // Every rule ends within the rules its enclosing rule holds, from the first
  // level's (all) on.
  std::vector<std::size_t> enclosing{rules.size()};
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const Node& rule = rules[i];
    const auto where = [&] { return "member " + number(m + 1) + ", rule " + number(i + 1) + " (line " + number(rule.line) + ")"; };
    while (enclosing.size() > 1 && enclosing.back() <= i) enclosing.pop_back();
    if (!rule.leaf) refuse(where() + ": a rule that is no leaf");
    if (rule.end <= i || rule.end > enclosing.back()) refuse(where() + ": its exceptions end out of range");
    if (rule.end > i + 1) enclosing.push_back(rule.end);
    checkLeaf(model, tree, rule, where);
    for (const Condition& condition : rule.conditions()) {
      Node test;
      test.attribute = condition.attribute;
      test.test = condition.test;
      test.number = condition.number;
      test.values = condition.values;
      checkTest(model, test, where);
    }
  }
}

}  // namespace

void checkModel(const Model& model) {
  if (model.members.empty()) refuse("it has no tree");
  if (model.predictsNumber && !model.classes.empty()) refuse("a model of a number with classes");
  if (!model.predictsNumber && model.classes.empty()) refuse("a model of classes without a class");
  switch (model.combination) {
    case Combination::Single:
      if (model.members.size() != 1) refuse("one tree with several members");
      break;
    case Combination::Mean:
      break;
    case Combination::Vote:
      if (model.predictsNumber) refuse("a vote on a number");
      if (model.weights.size() != model.members.size()) refuse("a vote without one weight a member");
      for (const double w : model.weights) {
        if (!std::isfinite(w)) refuse("a vote weight that is not finite");
      }
      break;
    case Combination::Additive:
      if (!model.predictsNumber) refuse("an additive model of classes");
      if (!std::isfinite(model.constant) || !std::isfinite(model.shrinkage)) refuse("a constant or shrinkage not finite");
      break;
    default:
      refuse("an unknown combination");
  }
  for (const Attribute& attribute : model.attributes) {
    checkText(attribute.name, "an attribute's name");
    if (attribute.numeric && !attribute.values.empty()) refuse("values of the numeric attribute " + quoted(attribute.name));
    for (const std::string& value : attribute.values) checkText(value, "a value of " + quoted(attribute.name));
  }
  for (const std::string& name : model.classes) checkText(name, "a class");
  checkColumns(model);
  for (std::size_t m = 0; m < model.members.size(); ++m) {
    const Tree& tree = model.members[m];
    if (tree.kind != model.members.front().kind) refuse("member " + number(m + 1) + " of another kind than the first");
    if (tree.kind == MemberKind::RuleList) {
      checkRules(model, tree, m);
      checkLinearModels(model, tree, m);
      continue;
    }
    checkShape(tree.nodes, m);
    if (!std::isfinite(tree.tieMargin) || tree.tieMargin < 0) refuse("member " + number(m + 1) + ": a bad tie margin");
    if (!std::isfinite(tree.splitTolerance) || tree.splitTolerance < 0) {
      refuse("member " + number(m + 1) + ": a bad split tolerance");
    }
    for (std::size_t i = 0; i < tree.nodes.size(); ++i) {
      const Node& node = tree.nodes[i];
      const auto where = [&] { return nodePlace(m, i, node); };
      if (i > 0 && node.splitModel != 0) {
        checkConstructedSplit(model, tree, node, where);
      } else if (i > 0) {
        checkTest(model, node, where);
      }
      if (node.leaf) checkLeaf(model, tree, node, where);
      if (!node.leaf && tree.kind == MemberKind::Alternating) checkFamilyNode(model, tree, node, where);
    }
    checkLinearModels(model, tree, m);
    for (const ClassModel& classModel : tree.classModels) {
      Tree logits;
      logits.linearModels = classModel.logits;
      checkLinearModels(model, logits, m);
    }
  }
}


}  // namespace quorvane::printout
