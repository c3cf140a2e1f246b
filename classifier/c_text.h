#ifndef QUORVANE_CLASSIFIER_C_TEXT_H
#define QUORVANE_CLASSIFIER_C_TEXT_H

// Text in C: string literals, comments and numbers made from a model's
// values, and the fragments of C a header holds filled in at their slots.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::classifier {

/// Appends `text` as a C string literal, quotes included: `\`, `"` and `?`
/// (against trigraphs) escaped, every byte outside printable ASCII as a
/// three-digit octal escape, which no digit after it extends.
void appendStringLiteral(std::string& out, std::string_view text);

/// Appends `text` for the inside of a C comment: no `*/` or `/*` (a space goes
/// between), no trigraph, bytes outside printable ASCII as octal escapes.
void appendCommentText(std::string& out, std::string_view text);

/// Appends `/* text */`, the text as appendCommentText makes it.
void appendComment(std::string& out, std::string_view text);

/// Appends the shortest C text that reads back as `value` for a double's
/// initializer: 0, whole numbers up to 2^53 as integer constants, `NAN`,
/// `HUGE_VAL`, else the shortest round trip with a `.` or an exponent.
void appendDouble(std::string& out, double value);

/// Appends `value` in decimal.
void appendNumber(std::string& out, std::size_t value);

/// The room formatNumber and formatDouble take at most.
inline constexpr std::size_t kNumberRoom = 40;

/// Writes appendDouble's text of `value` from `at`, which has kNumberRoom
/// chars of room; returns where it ends.
char* formatDouble(char* at, double value);

/// Writes appendNumber's text of `value` from `at`, as formatDouble does.
/// Inline: the tables of a large header hold millions of these.
inline char* formatNumber(char* at, std::size_t value) { return std::to_chars(at, at + kNumberRoom, value).ptr; }

/// appendDouble's text alone.
std::string doubleText(double value);

/// The hash addToFingerprint starts from (FNV-1a's offset basis).
constexpr std::uint64_t kFingerprintStart = 0xcbf29ce484222325ULL;

/// Folds `text` into the FNV-1a style `hash` eight bytes a step, as a
/// little-endian word on every machine (a header's guard holds it): the same
/// text in the same pieces gives the same hash wherever it is folded.
void addToFingerprint(std::uint64_t& hash, std::string_view text);

/// A slot of a fragment and its text.
using Slot = std::pair<std::string_view, std::string_view>;

/// Appends `fragment` with every `$name$` replaced by the text of the slot
/// `name`, and `$$` by `$`. Throws std::logic_error for a slot not given or a
/// `$` left open: a fragment and its slots are the program's, never the
/// printout's.
void appendFilled(std::string& out, std::string_view fragment, std::initializer_list<Slot> slots);

/// The same, with slots gathered as the text is made.
void appendFilled(std::string& out, std::string_view fragment, const std::vector<Slot>& slots);

}  // namespace quorvane::classifier

#endif
