#ifndef QUORVANE_TRANSLATOR_SPACE_MASK_H
#define QUORVANE_TRANSLATOR_SPACE_MASK_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace quorvane {

/// How the token reader finds white space: byte by byte in portable code
/// (eight bytes to a machine word), or with the vector instructions of the
/// machine it runs on. Both give the same masks; Vector is Plain where the
/// machine or the build has no such instructions.
enum class SpaceScan { Plain, Vector };

/// The scan a reader uses unless told otherwise: Vector where the machine
/// has the instructions, else Plain. A build configured with
/// QUORVANE_PLAIN_SCAN uses Plain always.
SpaceScan bestSpaceScan();

/// Whether `scan` runs vector instructions on this machine.
bool runsVectorCode(SpaceScan scan);

/// For each of `words` groups of 64 bytes from `bytes`, the mask of its
/// white-space bytes and the mask of its "|" bytes: bit i of spaces[n] is
/// set when bytes[64 n + i] is one of the six white-space bytes, bit i of
/// bars[n] when it is "|".
using SpaceMasker = void (*)(const char* bytes, std::size_t words, std::uint64_t* spaces, std::uint64_t* bars);
SpaceMasker spaceMasker(SpaceScan scan);

/// Eight bytes as one word, the first byte lowest, whatever the machine's
/// byte order.
inline std::uint64_t loadLittleEndianWord(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    std::uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xFF) << (8 * (7 - i));
    word = swapped;
  }
  return word;
}

}  // namespace quorvane

#endif
