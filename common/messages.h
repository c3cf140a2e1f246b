#ifndef QUORVANE_COMMON_MESSAGES_H
#define QUORVANE_COMMON_MESSAGES_H

#include <string>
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

/// A file name as a message shows it: unchanged when a terminal shows every
/// byte of it as text; otherwise quoted for the shell, as coreutils quote
/// names: printable runs in '...' and the rest in $'...' (line feed as \n,
/// escape and other control bytes, bytes of no valid UTF-8 character and the
/// C1 controls as octal), so 'a'$'\n''b' for a name with a line feed. A
/// message that holds names only so quoted is always one line, and a name
/// never sends the terminal a command. The same for every locale.
std::string quoteFileName(std::string_view name);

/// A text of the command line (an option, a name) as a message shows it:
/// always quoted, so that where it begins and ends is plain: between single
/// quotes when a terminal shows every byte of it as text, otherwise as
/// quoteFileName quotes it ('a'$'\n''b'). One line, as quoteFileName's.
std::string quoteText(std::string_view text);

}  // namespace quorvane

#endif
