#ifndef QUORVANE_PRINTOUT_MODEL_BUILDER_H
#define QUORVANE_PRINTOUT_MODEL_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

  /// `attribute` (an index attribute() gave), tested again, as the tests
  /// beside a node's first test name it: throws as attribute() does when
  /// it was met as the other kind, at `column`.
  std::size_t attributeAgain(std::size_t attribute, bool numeric, std::size_t line, std::size_t column);

  /// The code (1..) of `value` among the nominal attribute's values, added
  /// when new. Throws when longer than kMaxTextSize.
  std::size_t valueCode(std::size_t attribute, std::string_view value, std::size_t line, std::size_t column);

  /// Marks that the attribute has a test that takes every value the printout
  /// does not name (see Attribute::otherValues).
  void allowOtherValues(std::size_t attribute);

  /// The code (1..) of the class `name`, added when new. Throws when longer
  /// than kMaxTextSize.
  std::size_t classCode(std::string_view name, std::size_t line, std::size_t column);

  /// Records that the printout declares the classes and their order (a
  /// confusion matrix, a filtered header, a stump's distributions).
  void markClassesDeclared() { classesDeclared_ = true; }
  bool classesDeclared() const { return classesDeclared_; }

  /// `text` kept for the model (in Model::texts), for a node's `printed`.
  std::string_view keep(std::string_view text) { return model_.texts->keep(text); }

  const Model& model() const { return model_; }
  Model& model() { return model_; }

 private:
  // The codes 1, 2, ... of a list of texts, by text: open addressing over
  // the codes, each slot with 32 bits of its text's hash and, when it is
  // short, the text itself. Every line of a tree looks a name up here; a
  // chained table cost several cache misses a lookup on a large printout,
  // and a slot that sent the compare to the list cost two (a printout of a
  // million lines names tens of thousands of values): a slot of 32 bytes
  // answers in one. A longer text is compared in the list.
  class TextCodes {
   public:
    /// The code of `text` in `texts`, or 0 when it is not there.
    std::size_t find(std::string_view text, const std::vector<std::string>& texts) const;
    /// Records that `text` has `code`, the next code (1 for the first).
    void add(std::string_view text, std::size_t code);

   private:
    static constexpr std::size_t kHeldSize = 23;  // the longest text a slot holds
    static constexpr std::uint8_t kNotHeld = 0xFF;  // Slot::size of a text the list holds alone
    struct alignas(32) Slot {
      std::uint32_t hash = 0;
      std::uint32_t code = 0;  // 0: empty
      std::uint8_t size = 0;   // of the text in `text`, or kNotHeld
      char text[kHeldSize] = {};
    };
    static_assert(sizeof(Slot) == 32, "a slot fills half a cache line");
    static bool holds(const Slot& slot, std::string_view text, const std::vector<std::string>& texts);
    static std::uint32_t hashOf(std::string_view text);
    void grow(std::size_t count);
    std::vector<Slot> slots_;
  };

  Model& model_;
  std::vector<std::string> attributeNames_;
  TextCodes attributeCodes_;
  std::vector<TextCodes> valueCodes_;
  TextCodes classCodes_;
  bool classesDeclared_ = false;
};

/// Throws InputError at `line` and `column` when `text` cannot be a name in
/// a header: longer than kMaxTextSize, or holding a NUL byte.
void checkName(std::string_view text, std::size_t line, std::size_t column);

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
