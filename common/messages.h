#ifndef QUORVANE_COMMON_MESSAGES_H
#define QUORVANE_COMMON_MESSAGES_H

#include <string_view>

namespace quorvane {

/// Writes one line to standard error, "<program>: <what>: <reason>", in one
/// call, so that messages of concurrent runs do not interleave.
void reportError(std::string_view program, std::string_view what, std::string_view reason);

/// Writes a usage error as GNU programs do, in one call: "<program>: <what>",
/// then "Try '<program> --help' for more information.".
void reportUsageError(std::string_view program, std::string_view what);

/// Writes `lines` (whole lines, each ending in a line feed) to standard error
/// in one call, such as a compiler's "FILE:LINE:COLUMN: error: ..." lines.
void reportLines(std::string_view lines);

/// Writes "<program>: out of memory" to standard error without allocating.
void reportOutOfMemory(const char* program);

}  // namespace quorvane

#endif
