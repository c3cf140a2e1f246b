#ifndef QUORVANE_TRANSLATOR_VALUE_DEFINITIONS_H
#define QUORVANE_TRANSLATOR_VALUE_DEFINITIONS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <string_view>
#include <vector>

#include "translator/byte_buffer.h"
#include "translator/line_list.h"

namespace quorvane {

/// The distinct values met so far, in the order of their first occurrence,
/// with a hashed index so that a membership test costs the same however many
/// values there are. Values are equal only when their bytes are.
struct ValueList {
  // Every value followed by a line feed, one after another: a value never
  // holds white space, so the line feed marks where it ends.
  ByteBuffer bytes;
  std::size_t count = 0;
  // Open addressing over a power-of-two table, kept at most half full so
  // that probe runs stay short. A slot is one word: the top 24 bits of the
  // value's hash, and one more than where its bytes begin; 0 is free. A
  // probe reads the slot and, when the hash bits match, the bytes.
  class Slots {
   public:
    Slots() = default;
    /// `size` free slots. Their memory comes zeroed from the system, not
    /// written slot by slot.
    explicit Slots(std::size_t size);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint64_t* data() { return slots_.get(); }
    const std::uint64_t* data() const { return slots_.get(); }
    std::uint64_t& operator[](std::size_t n) { return slots_.get()[n]; }
    std::uint64_t operator[](std::size_t n) const { return slots_.get()[n]; }
    void swap(Slots& other) {
      slots_.swap(other.slots_);
      std::swap(size_, other.size_);
    }

   private:
    struct Release {
      void operator()(std::uint64_t* table) const { std::free(table); }
    };
    std::unique_ptr<std::uint64_t, Release> slots_;
    std::size_t size_ = 0;
  };
  Slots slots;
};

/// The hash a ValueList files `value` under.
inline std::uint64_t hashValue(std::string_view value) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  const auto load = [](const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
  };
  const char* bytes = value.data();
  const std::size_t size = value.size();
  std::uint64_t hash = (size + 1) * kMultiplier;
  std::size_t at = 0;
  for (; at + 8 <= size; at += 8) {
    hash = (hash ^ load(bytes + at)) * kMultiplier;
    hash ^= hash >> 29;
  }
  if (at < size) {
    // The last eight bytes, overlapping those already mixed, where there
    // are eight; else the few there are.
    std::uint64_t tail = 0;
    if (size >= 8) {
      tail = load(bytes + size - 8);
    } else if (size >= 4) {
      std::uint32_t first;
      std::uint32_t last;
      std::memcpy(&first, bytes, 4);
      std::memcpy(&last, bytes + size - 4, 4);
      tail = (std::uint64_t{first} << 32) | last;
    } else {
      tail = std::uint64_t{static_cast<unsigned char>(bytes[0])} |
             (std::uint64_t{static_cast<unsigned char>(bytes[size / 2])} << 8) |
             (std::uint64_t{static_cast<unsigned char>(bytes[size - 1])} << 16);
    }
    hash = (hash ^ tail) * kMultiplier;
  }
  // A multiply carries each byte only towards the high bits; the table
  // indexes by the low ones, so every bit is folded into every other.
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCD;
  hash ^= hash >> 33;
  return hash;
}

namespace valueIndex {
// Whether the first value.size() bytes at `stored` are those of `value`.
// Values are mostly short, where two overlapping words compare faster
// than a call to memcmp.
inline bool sameBytes(const char* stored, std::string_view value) {
  const std::size_t size = value.size();
  if (size >= 8 && size <= 16) {
    std::uint64_t a[2];
    std::uint64_t b[2];
    std::memcpy(&a[0], stored, 8);
    std::memcpy(&a[1], stored + size - 8, 8);
    std::memcpy(&b[0], value.data(), 8);
    std::memcpy(&b[1], value.data() + size - 8, 8);
    return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
  }
  if (size >= 4 && size < 8) {
    std::uint32_t a[2];
    std::uint32_t b[2];
    std::memcpy(&a[0], stored, 4);
    std::memcpy(&a[1], stored + size - 4, 4);
    std::memcpy(&b[0], value.data(), 4);
    std::memcpy(&b[1], value.data() + size - 4, 4);
    return ((a[0] ^ b[0]) | (a[1] ^ b[1])) == 0;
  }
  if (size < 4) {
    for (std::size_t i = 0; i < size; ++i) {
      if (stored[i] != value[i]) return false;
    }
    return true;
  }
  return std::memcmp(stored, value.data(), size) == 0;
}

constexpr int kBeginBits = 40;
constexpr std::uint64_t kBeginMask = (std::uint64_t{1} << kBeginBits) - 1;
inline std::uint64_t tagOf(std::uint64_t hash) { return hash >> kBeginBits; }
}  // namespace valueIndex

/// Where in list.bytes the value with exactly the bytes of `value`, whose
/// hash is `hash`, begins; std::string::npos when `list` holds no such value.
inline std::size_t findValue(std::string_view value, std::uint64_t hash, const ValueList& list) {
  if (list.slots.empty()) return std::string::npos;
  const std::size_t mask = list.slots.size() - 1;
  const std::uint64_t tag = valueIndex::tagOf(hash);
  for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
    const std::uint64_t probe = list.slots[slot];
    if (probe == 0) return std::string::npos;
    if (valueIndex::tagOf(probe) != tag) continue;
    const std::size_t begin = static_cast<std::size_t>(probe & valueIndex::kBeginMask) - 1;
    if (begin + value.size() >= list.bytes.size()) continue;
    // The stored value is as long as `value` when its line feed follows.
    const char* stored = list.bytes.data() + begin;
    if (stored[value.size()] == '\n' && valueIndex::sameBytes(stored, value)) return begin;
  }
}

/// True when `list` holds a value with exactly the bytes of `value`, whose
/// hash is `hash`.
inline bool containsValue(std::string_view value, std::uint64_t hash, const ValueList& list) {
  return findValue(value, hash, list) != std::string::npos;
}

/// True when `list` holds a value with exactly the bytes of `value`.
inline bool containsValue(std::string_view value, const ValueList& list) {
  return containsValue(value, hashValue(value), list);
}

/// Adds `value`, whose hash is `hash`, at the end of `list`; the caller has
/// made sure it is new.
void appendValue(std::string_view value, std::uint64_t hash, ValueList& list);
inline void appendValue(std::string_view value, ValueList& list) { appendValue(value, hashValue(value), list); }

/// The n-th value of `list`, n counted from 0. It walks the list: for tests.
std::string_view valueAt(const ValueList& list, std::size_t n);

/// Appends the definition block for `values`, the distinct test values and
/// class values that translateTree gathered in its one pass over the
/// listing, to `lines`: an empty line, "#define <value> 0" for every value
/// in the order of `values`, and an empty line.
void defineValues(const ValueList& values, LineList& lines);

}  // namespace quorvane

#endif
