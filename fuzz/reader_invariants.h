#ifndef QUORVANE_FUZZ_READER_INVARIANTS_H
#define QUORVANE_FUZZ_READER_INVARIANTS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvane {

/// Reads `data` as a data set and checks what must hold for every input:
/// rejected, an InputError with a line and column from 1 and a one-line
/// message; accepted, as many cells as rows times columns, a line for each
/// row, every nominal cell a code of its column or missing, every numeric
/// cell finite or missing. Returns what broke, or "" when all held.
std::string checkDataSetInvariants(const std::uint8_t* data, std::size_t size);

/// Reads `data` as the learner's predictions and checks: rejected, as for
/// data sets; accepted, rows on lines that go up, class codes from 1 or 0,
/// one width of distribution for every row that has one. Returns what
/// broke, or "".
std::string checkPredictionsInvariants(const std::uint8_t* data, std::size_t size);

}  // namespace quorvane

#endif
