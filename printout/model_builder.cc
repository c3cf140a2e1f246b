#include "printout/model_builder.h"

#include <utility>

namespace quorvane::printout {
namespace {

// A name goes into the header as a C string: it must fit one, and hold no
// byte that would end it early.
void checkSize(std::string_view text, std::size_t line, std::size_t column) {
  if (text.size() > kMaxTextSize) throw InputError(line, column, "text longer than 4000 bytes");
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    throw InputError(line, column + nul, "NUL byte in a name: a C string cannot hold it");
  }
}

}  // namespace

ModelBuilder::ModelBuilder(Model& model) : model_(model) {
  for (std::size_t a = 0; a < model_.attributes.size(); ++a) {
    attributeIndex_.emplace(model_.attributes[a].name, a);
    valueIndex_.emplace_back();
    for (std::size_t v = 0; v < model_.attributes[a].values.size(); ++v) {
      valueIndex_[a].emplace(model_.attributes[a].values[v], v + 1);
    }
  }
  for (std::size_t c = 0; c < model_.classes.size(); ++c) classIndex_.emplace(model_.classes[c], c + 1);
}

std::size_t ModelBuilder::attribute(std::string_view name, bool numeric, std::size_t line, std::size_t nameColumn,
                                    std::size_t column) {
  const auto known = attributeIndex_.find(name);
  if (known == attributeIndex_.end()) {
    checkSize(name, line, nameColumn);
    attributeIndex_.emplace(std::string(name), model_.attributes.size());
    model_.attributes.push_back({std::string(name), numeric, {}, false});
    valueIndex_.emplace_back();
    return model_.attributes.size() - 1;
  }
  if (model_.attributes[known->second].numeric != numeric) {
    throw InputError(line, column,
                     std::string(numeric ? "numeric test on nominal attribute " : "nominal test on numeric attribute ") +
                         quoted(name));
  }
  return known->second;
}

std::size_t ModelBuilder::valueCode(std::size_t attribute, std::string_view value, std::size_t line,
                                    std::size_t column) {
  TextIndex& index = valueIndex_[attribute];
  const auto known = index.find(value);
  if (known != index.end()) return known->second;
  checkSize(value, line, column);
  std::vector<std::string>& values = model_.attributes[attribute].values;
  values.emplace_back(value);
  index.emplace(values.back(), values.size());
  return values.size();
}

void ModelBuilder::allowOtherValues(std::size_t attribute) { model_.attributes[attribute].otherValues = true; }

std::size_t ModelBuilder::classCode(std::string_view name, std::size_t line, std::size_t column) {
  const auto known = classIndex_.find(name);
  if (known != classIndex_.end()) return known->second;
  checkSize(name, line, column);
  model_.classes.emplace_back(name);
  classIndex_.emplace(model_.classes.back(), model_.classes.size());
  return model_.classes.size();
}

void declareClassOrder(Model& model, const std::vector<std::string>& declared) {
  std::vector<std::string> classes;
  std::unordered_map<std::string, std::size_t> code;
  const auto add = [&](const std::string& name) {
    if (code.emplace(name, classes.size() + 1).second) classes.push_back(name);
  };
  for (const std::string& name : declared) add(name);
  for (const std::string& name : model.classes) add(name);
  // newCode[k]: the new code of old code k.
  std::vector<std::size_t> newCode(model.classes.size() + 1, 0);
  for (std::size_t k = 0; k < model.classes.size(); ++k) newCode[k + 1] = code[model.classes[k]];
  // Leaves read before a class was first met hold fewer entries: all get one
  // a class.
  const auto reorder = [&](std::vector<double>& values) {
    if (values.empty()) return;
    std::vector<double> moved(classes.size(), 0.0);
    for (std::size_t k = 0; k < values.size(); ++k) moved[newCode[k + 1] - 1] = values[k];
    values = std::move(moved);
  };
  for (Tree& tree : model.members) {
    for (Node& node : tree.nodes) {
      if (!node.leaf) continue;
      reorder(node.distribution);
      reorder(node.classScores);
      node.classCode = newCode[node.classCode];
    }
  }
  model.classes = std::move(classes);
}

}  // namespace quorvane::printout
