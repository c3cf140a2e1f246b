#include "translator/space_mask.h"

#include <bit>
#include <cstring>

#if !defined(QUORVANE_PLAIN_SCAN) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUORVANE_HAS_AVX2_SCAN 1
#include <immintrin.h>
#endif

namespace quorvane {

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHigh = 0x8080808080808080;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;

// The high bit of each byte of `word` that equals `byte`. The test works on
// the low seven bits of every byte, where additions cannot carry into the
// next byte.
std::uint64_t equalBytes(std::uint64_t word, unsigned char byte) {
  const std::uint64_t differ = word ^ (kOnes * byte);
  return ~(((differ & kLow7) + kLow7) | differ) & kHigh;
}

// The high bits of eight bytes as eight bits, the first byte's lowest: the
// multiply gathers bit 8k + 7 to bit 56 + k without two partial products
// meeting.
std::uint64_t gatherHighBits(std::uint64_t flags) { return ((flags >> 7) * 0x0102040810204080) >> 56; }

// The white-space bytes of eight: a byte is a space when it equals 0x20,
// and one of tab to carriage return (0x09 to 0x0D) when its high bit is
// clear, its low bits at least 9 and less than 14.
std::uint64_t spaceBits(std::uint64_t word) {
  const std::uint64_t low = word & kLow7;
  const std::uint64_t atLeast9 = low + kOnes * (0x80 - 9);
  const std::uint64_t atLeast14 = low + kOnes * (0x80 - 14);
  const std::uint64_t isControl = atLeast9 & ~atLeast14 & ~word & kHigh;
  return gatherHighBits(equalBytes(word, 0x20) | isControl);
}

void maskPlain(const char* bytes, std::size_t words, std::uint64_t* spaces, std::uint64_t* bars) {
  for (std::size_t n = 0; n < words; ++n) {
    std::uint64_t spaceMask = 0;
    std::uint64_t barMask = 0;
    for (int part = 0; part < 8; ++part) {
      const std::uint64_t word = loadLittleEndianWord(bytes + 64 * n + 8 * part);
      spaceMask |= spaceBits(word) << (8 * part);
      barMask |= gatherHighBits(equalBytes(word, '|')) << (8 * part);
    }
    spaces[n] = spaceMask;
    bars[n] = barMask;
  }
}

#ifdef QUORVANE_HAS_AVX2_SCAN
__attribute__((target("avx2"))) std::uint64_t spaceBits32(__m256i chunk) {
  // Space, or a byte that lies 0 to 4 above tab once 9 is taken off it.
  const __m256i space = _mm256_cmpeq_epi8(chunk, _mm256_set1_epi8(' '));
  const __m256i offset = _mm256_sub_epi8(chunk, _mm256_set1_epi8('\t'));
  const __m256i control = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(4)), offset);
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(space, control)));
}

__attribute__((target("avx2"))) std::uint64_t barBits32(__m256i chunk) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(chunk, _mm256_set1_epi8('|'))));
}

__attribute__((target("avx2"))) void maskAvx2(const char* bytes, std::size_t words, std::uint64_t* spaces,
                                               std::uint64_t* bars) {
  for (std::size_t n = 0; n < words; ++n) {
    const char* at = bytes + 64 * n;
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    spaces[n] = spaceBits32(low) | (spaceBits32(high) << 32);
    bars[n] = barBits32(low) | (barBits32(high) << 32);
  }
}

bool machineHasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

SpaceScan bestSpaceScan() {
#ifdef QUORVANE_HAS_AVX2_SCAN
  return machineHasAvx2() ? SpaceScan::Vector : SpaceScan::Plain;
#else
  return SpaceScan::Plain;
#endif
}

bool runsVectorCode(SpaceScan scan) {
#ifdef QUORVANE_HAS_AVX2_SCAN
  return scan == SpaceScan::Vector && machineHasAvx2();
#else
  static_cast<void>(scan);
  return false;
#endif
}

SpaceMasker spaceMasker(SpaceScan scan) {
#ifdef QUORVANE_HAS_AVX2_SCAN
  if (runsVectorCode(scan)) return maskAvx2;
#endif
  static_cast<void>(scan);
  return maskPlain;
}

}  // namespace quorvane
