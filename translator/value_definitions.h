#ifndef QUORVANE_TRANSLATOR_VALUE_DEFINITIONS_H
#define QUORVANE_TRANSLATOR_VALUE_DEFINITIONS_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "translator/line_list.h"

namespace quorvane {

/// The distinct values met so far, in the order of their first occurrence,
/// with a hashed index so that a membership test costs the same however many
/// values there are. Values are equal only when their bytes are.
struct ValueList {
  std::string bytes;              // every value, one after another
  std::vector<std::size_t> ends;  // where each value ends in bytes, in order
  // Open addressing over a power-of-two table, kept at most half full so
  // that probe runs stay short. A slot holds a value's hash and where its
  // bytes lie, so a probe reads one slot and, on a match, the bytes; a slot
  // of size 0 is free (values are never empty).
  struct Slot {
    std::size_t hash = 0;
    std::size_t begin = 0;
    std::size_t size = 0;
  };
  std::vector<Slot> slots;
};

/// The n-th value of `list`, n counted from 0.
std::string_view valueAt(const ValueList& list, std::size_t n);

/// True when `list` holds a value with exactly the bytes of `value`.
bool containsValue(std::string_view value, const ValueList& list);

/// Adds `value` at the end of `list`; the caller has made sure it is new.
void appendValue(std::string_view value, ValueList& list);

/// Appends the definition block for `values`, the distinct test values and
/// class values that translateTree gathered in its one pass over the
/// listing, to `lines`: an empty line, "#define <value> 0" for every value
/// in the order of `values`, and an empty line.
void defineValues(const ValueList& values, LineList& lines);

}  // namespace quorvane

#endif
