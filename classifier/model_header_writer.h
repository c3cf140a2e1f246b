#ifndef QUORVANE_CLASSIFIER_MODEL_HEADER_WRITER_H
#define QUORVANE_CLASSIFIER_MODEL_HEADER_WRITER_H

#include <cstddef>
#include <functional>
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

/// Where a header goes as it is made: `write` takes its pieces in order, and
/// `patch` once at the end the bytes of its guard, over as many written
/// before from `offset`.
struct HeaderStream {
  std::function<void(std::string_view piece)> write;
  std::function<void(std::size_t offset, std::string_view bytes)> patch;
};

/// Writes the same header to `stream` as it is made, holding about a
/// megabyte of it at a time. Throws as writeModelHeader does, before any
/// piece is written, or from the stream's own calls.
void writeModelHeader(const printout::Model& model, std::string_view prefix, std::string_view sourceName,
                      const HeaderStream& stream);

}  // namespace quorvane::classifier

#endif
