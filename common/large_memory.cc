/*
 * Hands out memory that the system may back with huge pages, and passes the same hint for memory
 * obtained elsewhere.
 */
#include "common/large_memory.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvane {

void* allocateLarge(std::size_t size) {
  if (size < kHugePageSize) {
    // malloc(0) may return null, which would read as a failure, so a zero size asks for one byte.
    void* bytes = std::malloc(size == 0 ? 1 : size);
    if (bytes == nullptr) throw std::bad_alloc();
    return bytes;
  }
  // aligned_alloc wants a multiple of the alignment: 3 MiB becomes 4 MiB.
  const std::size_t rounded = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  void* bytes = std::aligned_alloc(kHugePageSize, rounded);
  if (bytes == nullptr) throw std::bad_alloc();
  adviseHugePages(bytes, rounded);
  return bytes;
}

void adviseHugePages(void* bytes, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // madvise takes page-aligned ranges only: the whole huge pages inside.
  const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
  const std::uintptr_t first = (begin + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  const std::uintptr_t last = (begin + size) / kHugePageSize * kHugePageSize;
  // A range inside one huge page can round to a last below first, where the subtraction would
  // wrap.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  static_cast<void>(bytes);
  static_cast<void>(size);
#endif
}

}  // namespace quorvane
