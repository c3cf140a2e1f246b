#ifndef QUORVANE_COMMON_LARGE_MEMORY_H
#define QUORVANE_COMMON_LARGE_MEMORY_H

#include <cstddef>
#include <cstdint>

namespace quorvane {

/// The size from which memory is asked for in huge pages.
inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

/// `size` bytes, to be released with std::free; throws std::bad_alloc when
/// there are none. From kHugePageSize on, the block is aligned to it and,
/// where the system has them, backed by huge pages: the header and the value
/// index run to tens of megabytes, and faulting them in 4 KiB at a time
/// would cost as much as writing them.
void* allocateLarge(std::size_t size);

/// Asks for huge pages for whatever whole ones lie in `bytes`, `size` long;
/// only a hint, whose failure costs speed alone.
void adviseHugePages(void* bytes, std::size_t size);

/// Reserves room for `count` elements in `container` (a std::vector or
/// std::string, before it holds anything of that size) and asks for huge
/// pages for the room before any of it is touched: a large tree's tables,
/// its text and its header run to tens of megabytes each.
template <typename Container>
void reserveLarge(Container& container, std::size_t count) {
  container.reserve(count);
  adviseHugePages(container.data(), container.capacity() * sizeof(*container.data()));
}

}  // namespace quorvane

#endif
