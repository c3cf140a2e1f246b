#ifndef QUORVANE_TRANSLATOR_SPACE_MASK_H
#define QUORVANE_TRANSLATOR_SPACE_MASK_H

#include <cstddef>
#include <cstdint>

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
/// white-space bytes: bit i of masks[n] is set when bytes[64 n + i] is one
/// of the six white-space bytes.
using SpaceMasker = void (*)(const char* bytes, std::size_t words, std::uint64_t* masks);
SpaceMasker spaceMasker(SpaceScan scan);

}  // namespace quorvane

#endif
