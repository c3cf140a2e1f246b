#ifndef QUORVANE_COMMON_MESSAGES_H
#define QUORVANE_COMMON_MESSAGES_H

#include <string_view>

namespace quorvane {

/// Writes one line to standard error, "<program>: <what>: <reason>", in one
/// call, so that messages of concurrent runs do not interleave.
void reportError(std::string_view program, std::string_view what, std::string_view reason);

/// Writes "<program>: out of memory" to standard error without allocating.
void reportOutOfMemory(const char* program);

}  // namespace quorvane

#endif
