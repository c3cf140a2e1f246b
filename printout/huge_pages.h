#ifndef QUORVANE_PRINTOUT_HUGE_PAGES_H
#define QUORVANE_PRINTOUT_HUGE_PAGES_H

#include <cstddef>
#include <cstdint>

#include "translator/large_memory.h"

namespace quorvane::printout {

/// Reserves room for `count` elements in `container` (a std::vector or
/// std::string, before it holds anything of that size) and asks for huge
/// pages for the whole ones that lie in the room, before any is touched. A
/// large tree's tables, its text and its header run to tens of megabytes
/// each; faulting them in 4 KiB at a time costs more than filling them.
template <typename Container>
void reserveLarge(Container& container, std::size_t count) {
  container.reserve(count);
  const auto begin = reinterpret_cast<std::uintptr_t>(container.data());
  const std::uintptr_t end = begin + container.capacity() * sizeof(*container.data());
  const std::uintptr_t first = (begin + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  const std::uintptr_t last = end / kHugePageSize * kHugePageSize;
  if (last > first) adviseHugePages(reinterpret_cast<void*>(first), last - first);
}

}  // namespace quorvane::printout

#endif
