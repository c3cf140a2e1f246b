#ifndef QUORVANE_FUZZ_HEADER_INVARIANTS_H
#define QUORVANE_FUZZ_HEADER_INVARIANTS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

/// Translates the listing and names packed in `data` and checks what must
/// hold of the header for every input. Returns what broke, or "" when all
/// held.
///
/// The first two bytes give the lengths (modulo 32) of nameVariableIf and
/// nameVariableResult, which follow; the rest is the listing. A line feed in
/// a name is read as a space: a name is one command-line argument, and a
/// line feed in it would be the caller's own line break in the header.
std::string checkHeaderInvariants(const std::uint8_t* data, std::size_t size);

/// The same checks on a header already split into lines, for `listing`.
std::string checkHeaderLines(const std::vector<std::string>& lines, std::string_view listing);

}  // namespace quorvane

#endif
