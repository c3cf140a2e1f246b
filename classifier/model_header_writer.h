#ifndef QUORVANE_CLASSIFIER_MODEL_HEADER_WRITER_H
#define QUORVANE_CLASSIFIER_MODEL_HEADER_WRITER_H

#include <string>
#include <string_view>
#include <vector>

#include "printout/model.h"

namespace quorvane::classifier {

/// Writes the C header (C99, also valid C++) that answers as `model` does: for
/// a model of classes NAME_distribution, NAME_classify and NAME_class_name, for
/// a model of a number NAME_predict, and for both struct NAME_input, NAME_clear
/// and NAME_set. Every name it declares at file scope begins with `prefix`,
/// which prefixProblem (classifier/identifiers.h) must accept; `sourceName`
/// names the printout in the header's first comment. Throws
/// std::invalid_argument when `model` breaks the form printout/model.h gives
/// it (a reader's fault: no header is better than a wrong one).
std::string writeModelHeader(const printout::Model& model, std::string_view prefix, std::string_view sourceName);

/// The same header as pieces to be written one after another, so that a large
/// one is never copied into one string.
std::vector<std::string> writeModelHeaderPieces(const printout::Model& model, std::string_view prefix,
                                                std::string_view sourceName);

}  // namespace quorvane::classifier

#endif
