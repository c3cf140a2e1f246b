#include "classifier/header_writer.h"

namespace quorvane::classifier {

std::string writeClassifierHeader(const printout::DecisionTree& tree, std::string_view prefix,
                                  std::string_view sourceName) {
  static_cast<void>(tree);
  static_cast<void>(prefix);
  static_cast<void>(sourceName);
  return {};
}

}  // namespace quorvane::classifier
