#include "translator/line_list.h"

#include <algorithm>

namespace quorvane {

namespace {

// Large enough that writing a block costs one system call per mebibyte, small
// enough that the unused tail of the last block is noise beside the header.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

}  // namespace

void LineList::startBlock() {
  blocks_.emplace_back(new char[kBlockSize]);
  cursor_ = blocks_.back().get();
  limit_ = cursor_ + kBlockSize;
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

void LineList::appendRepeated(char byte, std::size_t count) {
  while (count > 0) {
    if (cursor_ == limit_) startBlock();
    const std::size_t taken = std::min(count, static_cast<std::size_t>(limit_ - cursor_));
    std::memset(cursor_, byte, taken);
    cursor_ += taken;
    count -= taken;
  }
}

std::vector<std::string_view> LineList::blocks() const {
  std::vector<std::string_view> result;
  for (const auto& block : blocks_) {
    const bool last = &block == &blocks_.back();
    result.emplace_back(block.get(), last ? static_cast<std::size_t>(cursor_ - block.get()) : kBlockSize);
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
