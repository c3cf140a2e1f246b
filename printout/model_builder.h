#ifndef QUORVANE_PRINTOUT_MODEL_BUILDER_H
#define QUORVANE_PRINTOUT_MODEL_BUILDER_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "printout/lines.h"
#include "printout/model.h"

namespace quorvane::printout {

/// Gives the attributes, values and classes of a model their codes as a
/// reader meets them, and checks what the printout says of them. Every member
/// of an ensemble goes through the one builder of its model, so that the
/// members share one input and one set of classes. Every method that takes a
/// line and a column throws InputError there on a fault.
class ModelBuilder {
 public:
  explicit ModelBuilder(Model& model);

  /// The index of the attribute named `name` (into Model::attributes), added
  /// when new. Throws when it is longer than kMaxTextSize, or when it was met
  /// as the other kind (numeric against nominal); `column` should point at the
  /// test's operator then, `nameColumn` at the name.
  std::size_t attribute(std::string_view name, bool numeric, std::size_t line, std::size_t nameColumn,
                        std::size_t column);

  /// The code (1..) of `value` among the nominal attribute's values, added
  /// when new. Throws when longer than kMaxTextSize.
  std::size_t valueCode(std::size_t attribute, std::string_view value, std::size_t line, std::size_t column);

  /// Marks that the attribute has a test that takes every value the printout
  /// does not name (see Attribute::otherValues).
  void allowOtherValues(std::size_t attribute);

  /// The code (1..) of the class `name`, added when new. Throws when longer
  /// than kMaxTextSize.
  std::size_t classCode(std::string_view name, std::size_t line, std::size_t column);

  const Model& model() const { return model_; }
  Model& model() { return model_; }

 private:
  // Looked up by the printed text itself: a name already met costs no copy.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  using TextIndex = std::unordered_map<std::string, std::size_t, TextHash, std::equal_to<>>;

  Model& model_;
  TextIndex attributeIndex_;
  std::vector<TextIndex> valueIndex_;
  TextIndex classIndex_;
};

/// Renumbers the classes of `model` so that those of `declared` come first,
/// in that order, and the others after them in their present order: the
/// order in which the data declared the classes (a confusion matrix, a
/// class attribute's value list), which breaks ties. Distributions, class
/// scores and leaf classes follow, and every distribution and class score
/// gets one entry a class (a leaf read before a class was met has fewer).
/// Classes declared but never met are added. Every reader's model goes
/// through this last, with an empty `declared` when nothing declares them.
void declareClassOrder(Model& model, const std::vector<std::string>& declared);

}  // namespace quorvane::printout

#endif
