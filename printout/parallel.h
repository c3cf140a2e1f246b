#ifndef QUORVANE_PRINTOUT_PARALLEL_H
#define QUORVANE_PRINTOUT_PARALLEL_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

#include "common/large_memory.h"

namespace quorvane::printout {

/// Calls body(i) for every i below `count`, in blocks of `block` on up to
/// sixteen threads when there is more than one block, on the calling thread
/// alone otherwise. The calls must touch nothing in common.
template <typename Body>
void forEachInParallel(std::size_t count, std::size_t block, const Body& body) {
  const std::size_t blocks = (count + block - 1) / block;
  const std::size_t threads = std::min<std::size_t>({blocks, 16, std::max(1u, std::thread::hardware_concurrency())});
  std::atomic<std::size_t> nextBlock{0};
  auto work = [&] {
    for (std::size_t b; (b = nextBlock.fetch_add(1)) < blocks;) {
      for (std::size_t i = b * block; i < std::min(count, (b + 1) * block); ++i) body(i);
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& thread : pool) thread.join();
}

/// Reserves room as reserveLarge does, then touches all of it on several
/// threads: the system clears a page when it is first touched, and for the
/// tables of a large tree that clearing, done by one thread, would take as
/// long as filling them.
template <typename Container>
void reserveLargeTouched(Container& container, std::size_t count) {
  reserveLarge(container, count);
  char* const bytes = reinterpret_cast<char*>(container.data());
  const std::size_t size = container.capacity() * sizeof(*container.data());
  const std::size_t pieces = (size + kHugePageSize - 1) / kHugePageSize;
  forEachInParallel(pieces, 1, [&](std::size_t p) {
    std::memset(bytes + p * kHugePageSize, 0, std::min(kHugePageSize, size - p * kHugePageSize));
  });
}

}  // namespace quorvane::printout

#endif
