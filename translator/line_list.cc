#include "translator/line_list.h"

#include <algorithm>

namespace quorvane {

namespace {

// Large enough that writing a block costs one system call per mebibyte, small
// enough that the unused tail of the last block is noise beside the header.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

}  // namespace

void LineList::append(std::string_view line) {
  appendBytes(line);
  appendBytes("\n");
  ++lineCount_;
}

void LineList::appendBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    if (blocks_.empty() || blocks_.back().size() == kBlockSize) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlockSize);
    }
    std::string& block = blocks_.back();
    const std::size_t taken = std::min(bytes.size(), kBlockSize - block.size());
    block.append(bytes.data(), taken);
    bytes.remove_prefix(taken);
  }
}

std::vector<std::string> LineList::lines() const {
  std::vector<std::string> result;
  std::string line;
  for (const std::string& block : blocks_) {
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
  for (const std::string& block : blocks_) result += block;
  return result;
}

}  // namespace quorvane
