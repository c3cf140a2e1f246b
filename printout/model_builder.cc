#include "printout/model_builder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace quorvane::printout {

// A name goes into the header as a C string: it must fit one, and hold no
// byte that would end it early.
void checkName(std::string_view text, std::size_t line, std::size_t column) {
  if (text.size() > kMaxTextSize) throw InputError(line, column, "text longer than 4000 bytes");
  const std::size_t nul = text.find('\0');
  if (nul != std::string_view::npos) {
    throw InputError(line, column + nul, "NUL byte in a name: a C string cannot hold it");
  }
}

// Eight bytes a step, one multiply each, where the library's string hash
// took the text through a general routine of its own: names are short, and
// every line of a tree hashes one or two. The hash only places a text in the
// table; codes follow the order texts are added in.
std::uint32_t ModelBuilder::TextCodes::hashOf(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
  std::uint64_t hash = text.size() * kMultiplier;
  const char* at = text.data();
  std::size_t left = text.size();
  for (; left >= 8; left -= 8, at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, 8);
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  }
  std::uint64_t tail = 0;
  for (std::size_t i = 0; i < left; ++i) tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
  // Mixed so that every byte reaches the low bits, which pick the slot.
  hash ^= tail;
  hash = (hash ^ (hash >> 33)) * 0xFF51AFD7ED558CCDu;
  hash = (hash ^ (hash >> 33)) * 0xC4CEB9FE1A85EC53u;
  return static_cast<std::uint32_t>(hash ^ (hash >> 33));
}

bool ModelBuilder::TextCodes::holds(const Slot& slot, std::string_view text, const std::vector<std::string>& texts) {
  if (slot.size == kNotHeld) return texts[slot.code - 1] == text;
  return slot.size == text.size() && std::string_view(slot.text, slot.size) == text;
}

std::size_t ModelBuilder::TextCodes::find(std::string_view text, const std::vector<std::string>& texts) const {
  if (slots_.empty()) return 0;
  const std::uint32_t hash = hashOf(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    if (slot.code == 0) return 0;
    if (slot.hash == hash && holds(slot, text, texts)) return slot.code;
  }
}

void ModelBuilder::TextCodes::add(std::string_view text, std::size_t code) {
  // More codes than lines a printout could hold in memory.
  if (code > UINT32_MAX) throw std::length_error("more than 4294967295 names of one kind");
  if (2 * code > slots_.size()) grow(code);
  const std::uint32_t hash = hashOf(text);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].code != 0) i = (i + 1) & mask;
  Slot& slot = slots_[i];
  slot.hash = hash;
  slot.code = static_cast<std::uint32_t>(code);
  slot.size = text.size() <= kHeldSize ? static_cast<std::uint8_t>(text.size()) : kNotHeld;
  if (slot.size != kNotHeld) std::copy(text.begin(), text.end(), slot.text);
}

void ModelBuilder::TextCodes::grow(std::size_t count) {
  std::size_t size = 16;
  while (size < 2 * count) size *= 2;
  std::vector<Slot> old(size);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.code == 0) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].code != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

// Indexes what the model already holds, so new codes continue its numbering.
ModelBuilder::ModelBuilder(Model& model) : model_(model) {
  for (const Attribute& attribute : model_.attributes) {
    attributeNames_.push_back(attribute.name);
    attributeCodes_.add(attribute.name, attributeNames_.size());
    TextCodes& values = valueCodes_.emplace_back();
    for (std::size_t v = 0; v < attribute.values.size(); ++v) values.add(attribute.values[v], v + 1);
  }
  for (std::size_t c = 0; c < model_.classes.size(); ++c) classCodes_.add(model_.classes[c], c + 1);
}

std::size_t ModelBuilder::attribute(std::string_view name, bool numeric, std::size_t line, std::size_t nameColumn,
                                    std::size_t column) {
  const std::size_t code = attributeCodes_.find(name, attributeNames_);
  if (code == 0) {
    checkName(name, line, nameColumn);
    attributeNames_.emplace_back(name);
    attributeCodes_.add(name, attributeNames_.size());
    model_.attributes.push_back({std::string(name), numeric, {}, false});
    valueCodes_.emplace_back();
    return model_.attributes.size() - 1;
  }
  return attributeAgain(code - 1, numeric, line, column);
}

std::size_t ModelBuilder::attributeAgain(std::size_t attribute, bool numeric, std::size_t line, std::size_t column) {
  const Attribute& known = model_.attributes[attribute];
  if (known.numeric != numeric) {
    throw InputError(line, column,
                     std::string(numeric ? "numeric test on nominal attribute " : "nominal test on numeric attribute ") +
                         quoted(known.name));
  }
  return attribute;
}

std::size_t ModelBuilder::valueCode(std::size_t attribute, std::string_view value, std::size_t line,
                                    std::size_t column) {
  std::vector<std::string>& values = model_.attributes[attribute].values;
  const std::size_t code = valueCodes_[attribute].find(value, values);
  if (code != 0) return code;
  checkName(value, line, column);
  values.emplace_back(value);
  valueCodes_[attribute].add(value, values.size());
  return values.size();
}

void ModelBuilder::allowOtherValues(std::size_t attribute) { model_.attributes[attribute].otherValues = true; }

std::size_t ModelBuilder::classCode(std::string_view name, std::size_t line, std::size_t column) {
  const std::size_t code = classCodes_.find(name, model_.classes);
  if (code != 0) return code;
  checkName(name, line, column);
  model_.classes.emplace_back(name);
  classCodes_.add(name, model_.classes.size());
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
  bool kept = true;  // every class keeps its code
  for (std::size_t k = 1; k < newCode.size(); ++k) kept = kept && newCode[k] == k;
  // Leaves read before a class was first met hold fewer entries: all get one
  // a class. Lists already in order stay where they are (a million leaves
  // made anew cost more than reading them).
  const auto reorder = [&](std::vector<double>& values) {
    if (values.empty() || (kept && values.size() == classes.size())) return;
    std::vector<double> moved(classes.size(), 0.0);
    for (std::size_t k = 0; k < values.size(); ++k) moved[newCode[k + 1] - 1] = values[k];
    values = std::move(moved);
  };
  for (Tree& tree : model.members) {
    for (Node& node : tree.nodes) {
      if (!node.leaf) continue;
      reorder(node.distribution);
      if (node.hasExtras()) reorder(node.classScores());
      node.classCode = newCode[node.classCode];
    }
    // The other tree families: per-class sums, logits and counts, the class
    // a constructed split compares.
    for (Node& node : tree.nodes) {
      if (node.hasExtras()) reorder(node.scores());
      node.splitClass = newCode[node.splitClass];
    }
    for (ClassModel& classModel : tree.classModels) {
      if (!classModel.logits.empty()) {
        std::vector<LinearModel> moved(classes.size());
        for (std::size_t k = 0; k < classModel.logits.size(); ++k) moved[newCode[k + 1] - 1] = classModel.logits[k];
        classModel.logits = std::move(moved);
      }
      reorder(classModel.priors);
      for (CountTable& table : classModel.tables) {
        reorder(table.totals);
        for (CountLabel& label : table.labels) reorder(label.counts);
      }
    }
  }
  model.classes = std::move(classes);
}

}  // namespace quorvane::printout
