#ifndef QUORVANE_CLASSIFIER_HEADER_WRITER_H
#define QUORVANE_CLASSIFIER_HEADER_WRITER_H

#include <string>
#include <string_view>
#include <vector>

#include "printout/decision_tree.h"

namespace quorvane::classifier {

/// Writes the C header that classifies as `tree` does (C99, also valid C++).
/// Every name it defines at file scope begins with `prefix`, which must be a
/// C identifier. `sourceName` names the printout in the header's first
/// comment. `tree` must be one that readPrintout read without errors.
std::string writeClassifierHeader(const printout::DecisionTree& tree, std::string_view prefix,
                                  std::string_view sourceName);

/// The same header as pieces to be written one after another, so that a large
/// one is never copied into one string.
std::vector<std::string> writeClassifierHeaderPieces(const printout::DecisionTree& tree, std::string_view prefix,
                                                      std::string_view sourceName);

}  // namespace quorvane::classifier

#endif
