#ifndef QUORVANE_TRANSLATOR_VALUE_DEFINITIONS_H
#define QUORVANE_TRANSLATOR_VALUE_DEFINITIONS_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "translator/line_list.h"

namespace quorvane {

/// The distinct values met so far, in the order of their first occurrence,
/// with a hashed index so that a membership test costs the same however many
/// values there are. Values are equal only when their bytes are.
struct ValueHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view value) const { return std::hash<std::string_view>{}(value); }
};

struct ValueList {
  std::unordered_set<std::string, ValueHash, std::equal_to<>> index;
  std::vector<const std::string*> ordered;  // points into index, whose nodes never move
};

/// True when `list` holds a value with exactly the bytes of `value`.
bool containsValue(std::string_view value, const ValueList& list);

/// Adds `value` at the end of `list`; the caller has made sure it is new.
void appendValue(std::string_view value, ValueList& list);

/// Reads the listing at `listingPath` once, through a reader of its own, and
/// appends the definition block to `lines`: an empty line, "#define <value> 0"
/// for every distinct test value and class value in order of first
/// occurrence, and an empty line. Returns why the listing could not be read,
/// or an empty code; on an error `lines` holds an unfinished block.
std::error_code defineValues(const std::string& listingPath, LineList& lines);

}  // namespace quorvane

#endif
