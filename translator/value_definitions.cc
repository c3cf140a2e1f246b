#include "translator/value_definitions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>


namespace quorvane {

namespace {

std::uint64_t loadWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Eight bytes at a time, each word mixed by a multiply; values are short, and
// std::hash's out-of-line call costs as much as the lookup itself.
inline std::size_t hashValue(std::string_view value) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  const char* bytes = value.data();
  const std::size_t size = value.size();
  std::uint64_t hash = (size + 1) * kMultiplier;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    hash = (hash ^ loadWord(bytes + at)) * kMultiplier;
    hash ^= hash >> 29;
  }
  if (at < size) {
    // The last eight bytes, overlapping those already mixed, where there
    // are eight; else the few there are, one by one.
    std::uint64_t tail = 0;
    if (size >= 8) {
      tail = loadWord(bytes + size - 8);
    } else {
      for (std::size_t i = 0; i < size; ++i) tail |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    }
    hash = (hash ^ tail) * kMultiplier;
  }
  // A multiply carries each byte only towards the high bits; the table
  // indexes by the low ones, so every bit is folded into every other.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCD;
  hash ^= hash >> 33;
  return static_cast<std::size_t>(hash);
}

void placeInIndex(const ValueList::Slot& entry, std::vector<ValueList::Slot>& slots) {
  const std::size_t mask = slots.size() - 1;
  std::size_t slot = entry.hash & mask;
  while (slots[slot].size != 0) slot = (slot + 1) & mask;
  slots[slot] = entry;
}

}  // namespace

std::string_view valueAt(const ValueList& list, std::size_t n) {
  const std::size_t begin = n == 0 ? 0 : list.ends[n - 1];
  return std::string_view(list.bytes).substr(begin, list.ends[n] - begin);
}

bool containsValue(std::string_view value, const ValueList& list) {
  if (list.slots.empty()) return false;
  const std::size_t hash = hashValue(value);
  const std::size_t mask = list.slots.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const ValueList::Slot& probe = list.slots[slot];
    if (probe.size == 0) return false;
    if (probe.hash == hash && probe.size == value.size() &&
        std::memcmp(list.bytes.data() + probe.begin, value.data(), value.size()) == 0) {
      return true;
    }
  }
}

void appendValue(std::string_view value, ValueList& list) {
  const ValueList::Slot entry{hashValue(value), list.bytes.size(), value.size()};
  list.bytes += value;
  list.ends.push_back(list.bytes.size());
  if (2 * list.ends.size() > list.slots.size()) {
    // Rebuild the index at twice the size from the slots it holds.
    std::vector<ValueList::Slot> grown(std::max<std::size_t>(16, 2 * list.slots.size()));
    for (const ValueList::Slot& slot : list.slots) {
      if (slot.size != 0) placeInIndex(slot, grown);
    }
    list.slots.swap(grown);
  }
  placeInIndex(entry, list.slots);
}

void defineValues(const ValueList& values, LineList& lines) {
  lines.append("");
  for (std::size_t n = 0; n < values.ends.size(); ++n) {
    lines.appendPiece("#define ");
    lines.appendPiece(valueAt(values, n));
    lines.appendPiece(" 0");
    lines.endLine();
  }
  lines.append("");
}

}  // namespace quorvane
