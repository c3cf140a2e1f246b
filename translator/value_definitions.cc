/*
 * Stores distinct values as line-feed-terminated text in one buffer and files each one's hash tag
 * and offset in an open-addressed table. Appending writes the bytes first, then enlarges the table
 * if needed, then files the new value. The definition block is written by walking the buffer, so
 * its order never depends on the table.
 */
#include "translator/value_definitions.h"

#include <algorithm>
#include <new>

#include "common/large_memory.h"

namespace quorvane {

namespace {

// Linear probing ends only at a free slot, so the table needs one, and its size must be a power of
// two for the mask to work. Equal values aren't detected here.
void placeInIndex(std::uint64_t hash, std::uint64_t begin, ValueList::Slots& slots) {
  const std::size_t mask = slots.size() - 1;
  std::size_t slot = static_cast<std::size_t>(hash) & mask;
  while (slots[slot] != 0) slot = (slot + 1) & mask;
  slots[slot] = (valueIndex::tagOf(hash) << valueIndex::kBeginBits) | (begin + 1);
}

}  // namespace

ValueList::Slots::Slots(std::size_t size)
    : slots_(static_cast<std::uint64_t*>(allocateLarge(size * sizeof(std::uint64_t)))), size_(size) {
  std::memset(slots_.get(), 0, size * sizeof(std::uint64_t));
}

std::string_view valueAt(const ValueList& list, std::size_t n) {
  std::size_t begin = 0;
  const std::string_view bytes = list.bytes.view();
  for (; n > 0; --n) begin = bytes.find('\n', begin) + 1;
  return bytes.substr(begin, bytes.find('\n', begin) - begin);
}

void appendValue(std::string_view value, std::uint64_t hash, ValueList& list) {
  const std::size_t begin = list.bytes.size();
  if (begin + value.size() + 1 >= valueIndex::kBeginMask) throw std::bad_alloc();  // a tebibyte of values
  list.bytes.append(value);
  list.bytes.push_back('\n');
  ++list.count;
  // The count already includes the new value: the ninth gives 18 > 16, so 16 slots become 32.
  if (2 * list.count > list.slots.size()) {
    // Rebuild the index at twice the size; the slots keep too few bits of
    // each hash to place it anew, so the values are hashed again.
    ValueList::Slots grown(std::max<std::size_t>(16, 2 * list.slots.size()));
    const std::string_view bytes = list.bytes.view();
    std::size_t at = 0;
    // Stops before the newest value, which is filed once after the swap.
    for (std::size_t n = 0; n + 1 < list.count; ++n) {
      const std::size_t end = bytes.find('\n', at);
      placeInIndex(hashValue(bytes.substr(at, end - at)), at, grown);
      at = end + 1;
    }
    list.slots.swap(grown);
  }
  placeInIndex(hash, begin, list.slots);
}

void defineValues(const ValueList& values, LineList& lines) {
  lines.append("");
  const std::string_view bytes = values.bytes.view();
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    lines.appendPiece("#define ");
    lines.appendPiece(bytes.substr(at, end - at));
    lines.appendPiece(" 0");
    lines.endLine();
    at = end + 1;
  }
  lines.append("");
}

}  // namespace quorvane
