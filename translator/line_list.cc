#include "translator/line_list.h"

#include <algorithm>
#include <cstdlib>

#include "common/large_memory.h"

namespace quorvane {

namespace {

// Blocks double from a page to two mebibytes: a small header costs little,
// and a large one is written in one system call per block with an unused
// tail that is noise beside it. The largest blocks are aligned to their size
// and, where the system has them, backed by huge pages: faulting in a fresh
// page per 4 KiB of header would cost as much as writing the header out.
// The fuzzing build starts smaller, so that lines cross blocks all the time.
#ifdef QUORVANE_FIRST_BLOCK_SIZE
constexpr std::size_t kFirstBlockSize = QUORVANE_FIRST_BLOCK_SIZE;
#else
constexpr std::size_t kFirstBlockSize = std::size_t{1} << 12;
#endif
constexpr std::size_t kLargestBlockSize = kHugePageSize;

}  // namespace

void LineList::Release::operator()(char* bytes) const { std::free(bytes); }

void LineList::startBlock(std::size_t atLeast) {
  std::size_t size = blocks_.empty() ? kFirstBlockSize : std::min(2 * blocks_.back().size, kLargestBlockSize);
  // A piece larger than the largest block gets a block of its own size,
  // rounded up to whole largest blocks.
  if (atLeast > size) size = std::max(kFirstBlockSize, (atLeast + kLargestBlockSize - 1) / kLargestBlockSize * kLargestBlockSize);
  if (!blocks_.empty()) blocks_.back().used = static_cast<std::size_t>(cursor_ - blocks_.back().bytes.get());
  blocks_.push_back({std::unique_ptr<char, Release>(static_cast<char*>(allocateLarge(size))), size, 0});
  cursor_ = blocks_.back().bytes.get();
  limit_ = cursor_ + size;
}

char* LineList::reserveAcrossBlocks(std::size_t size) {
  startBlock(size);
  return cursor_;
}

void LineList::appendAcrossBlocks(std::string_view piece) {
  while (!piece.empty()) {
    if (cursor_ == limit_) startBlock();
    const std::size_t taken = std::min(piece.size(), static_cast<std::size_t>(limit_ - cursor_));
    std::memcpy(cursor_, piece.data(), taken);
    cursor_ += taken;
    piece.remove_prefix(taken);
  }
}

void LineList::appendRepeatedAcrossBlocks(char byte, std::size_t count) {
  while (count > 0) {
    if (cursor_ == limit_) startBlock();
    const std::size_t taken = std::min(count, static_cast<std::size_t>(limit_ - cursor_));
    std::memset(cursor_, byte, taken);
    cursor_ += taken;
    count -= taken;
  }
}

void LineList::splice(LineList&& tail) {
  if (tail.blocks_.empty()) return;
  if (!blocks_.empty()) blocks_.back().used = static_cast<std::size_t>(cursor_ - blocks_.back().bytes.get());
  for (Block& block : tail.blocks_) blocks_.push_back(std::move(block));
  cursor_ = tail.cursor_;
  limit_ = tail.limit_;
  lineCount_ += tail.lineCount_;
  tail.blocks_.clear();
  tail.cursor_ = tail.limit_ = nullptr;
  tail.lineCount_ = 0;
}

std::vector<std::string_view> LineList::blocks() const {
  std::vector<std::string_view> result;
  for (const Block& block : blocks_) {
    const bool last = &block == &blocks_.back();
    result.emplace_back(block.bytes.get(), last ? static_cast<std::size_t>(cursor_ - block.bytes.get()) : block.used);
  }
  return result;
}

std::vector<std::string> LineList::lines() const {
  std::vector<std::string> result;
  std::string line;
  for (const std::string_view block : blocks()) {
    for (const char byte : block) {
      if (byte == '\n') {
        result.push_back(std::move(line));
        line.clear();
      } else {
        line.push_back(byte);
      }
    }
  }
  return result;
}

std::string LineList::text() const {
  std::string result;
  for (const std::string_view block : blocks()) result += block;
  return result;
}

}  // namespace quorvane
