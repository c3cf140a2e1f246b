#ifndef QUORVANE_PRINTOUT_PARALLEL_H
#define QUORVANE_PRINTOUT_PARALLEL_H

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace quorvane::printout {

/// Calls body(i) for every i below `count`, in blocks of `block` on up to
/// eight threads when there is more than one block, on the calling thread
/// alone otherwise. The calls must touch nothing in common.
template <typename Body>
void forEachInParallel(std::size_t count, std::size_t block, const Body& body) {
  const std::size_t blocks = (count + block - 1) / block;
  const std::size_t threads = std::min<std::size_t>({blocks, 8, std::max(1u, std::thread::hardware_concurrency())});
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

}  // namespace quorvane::printout

#endif
