#ifndef QUORVANE_FUZZ_CLASSIFIER_INVARIANTS_H
#define QUORVANE_FUZZ_CLASSIFIER_INVARIANTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvane {

/// Reads `data` as a printout and checks what must hold for every input:
/// rejected, one diagnostic with a line and column from 1 and a one-line
/// message; accepted, a model of at least one tree of at least one node (and
/// a class, unless it predicts a number) that the writer takes, a header of
/// its kind that keeps checkClassifierHeader, and a DOT graph. Returns what
/// broke, or "" when all held.
std::string checkClassifierInvariants(const std::uint8_t* data, std::size_t size);

/// Checks, without a compiler, the form of a classifier header written with
/// `prefix`: a first comment; an include guard of the prefix around the rest;
/// comments, strings and brackets closed; no trigraph and no byte outside
/// printable ASCII outside comments; no comment that opens another or a
/// line comment that runs on; only <...> includes; every macro and every
/// name declared at file scope (enumerators included) beginning with the
/// prefix in either letter case; the interface present: struct PREFIX_input,
/// PREFIX_clear and PREFIX_set, and either PREFIX_predict alone (a number)
/// or PREFIX_distribution, PREFIX_classify, PREFIX_class_name and
/// PREFIX_class_count (classes).
/// Returns what is wrong, or "".
std::string checkClassifierHeader(std::string_view header, std::string_view prefix);

}  // namespace quorvane

#endif
