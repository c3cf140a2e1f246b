/*
 * Hands out blocks that std::free can release, aligning large ones and asking Linux for huge
 * pages.
 */
#include "translator/large_memory.h"

#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvane {

void* allocateLarge(std::size_t size) {
  if (size < kHugePageSize) {
    // malloc(0) may return null, which would pass for failure.
    void* bytes = std::malloc(size == 0 ? 1 : size);
    if (bytes == nullptr) throw std::bad_alloc();
    return bytes;
  }
  // Rounds up to whole huge pages: kHugePageSize + 1 bytes take two.
  const std::size_t rounded = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  void* bytes = std::aligned_alloc(kHugePageSize, rounded);
  if (bytes == nullptr) throw std::bad_alloc();
  adviseHugePages(bytes, rounded);
  return bytes;
}

void adviseHugePages(void* bytes, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only a hint, so its result is ignored.
  if (size >= kHugePageSize) madvise(bytes, size, MADV_HUGEPAGE);
#else
  static_cast<void>(bytes);
  static_cast<void>(size);
#endif
}

}  // namespace quorvane
