#ifndef QUORVANE_TRANSLATOR_BYTE_BUFFER_H
#define QUORVANE_TRANSLATOR_BYTE_BUFFER_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "common/large_memory.h"

namespace quorvane {

/// Copies `size` bytes from `piece` to `at` and returns the end. Pieces of
/// header text are mostly a few bytes long, where a call to memcpy costs
/// more than the copy: these take two overlapping words instead. Nothing
/// outside the two ranges is read or written.
inline char* copyPiece(char* at, const char* piece, std::size_t size) {
  if (size >= 8 && size <= 16) {
    std::uint64_t head;
    std::uint64_t tail;
    std::memcpy(&head, piece, 8);
    std::memcpy(&tail, piece + size - 8, 8);
    std::memcpy(at, &head, 8);
    std::memcpy(at + size - 8, &tail, 8);
  } else if (size >= 4 && size < 8) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, piece, 4);
    std::memcpy(&tail, piece + size - 4, 4);
    std::memcpy(at, &head, 4);
    std::memcpy(at + size - 4, &tail, 4);
  } else if (size > 0 && size < 4) {
    at[0] = piece[0];
    at[size / 2] = piece[size / 2];
    at[size - 1] = piece[size - 1];
  } else if (size > 16) {
    std::memcpy(at, piece, size);
  }
  return at + size;
}

/// Bytes that a copy may read past the end of a piece of text kept in a
/// ByteBuffer or the token reader's buffer: they belong to the same block.
inline constexpr std::size_t kPieceSlack = 16;

/// A growing string of bytes for text that may be as large as the listing
/// itself (one token, one line). Once it holds anything, kPieceSlack bytes
/// of its block follow its text. It grows with realloc, which for large
/// blocks remaps their pages instead of copying them, so growing never holds
/// the old and the new copy at once.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer() { std::free(bytes_); }

  const char* data() const { return bytes_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {bytes_, size_}; }

  void clear() { size_ = 0; }
  void assign(std::string_view text) {
    size_ = 0;
    append(text);
  }
  void append(std::string_view text) {
    if (text.size() + kPieceSlack > capacity_ - size_) grow(text.size());
    copyPiece(bytes_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  void append(std::size_t count, char byte) {
    if (count + kPieceSlack > capacity_ - size_) grow(count);
    std::memset(bytes_ + size_, byte, count);
    size_ += count;
  }
  void push_back(char byte) {
    if (1 + kPieceSlack > capacity_ - size_) grow(1);
    bytes_[size_++] = byte;
  }
  void swap(ByteBuffer& other) {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

 private:
  void grow(std::size_t more) {
    std::size_t capacity = capacity_ < 64 ? 64 : 2 * capacity_;
    if (capacity - size_ < more + kPieceSlack) capacity = size_ + more + kPieceSlack;
    void* grown = std::realloc(bytes_, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    bytes_ = static_cast<char*>(grown);
    capacity_ = capacity;
    adviseHugePages(bytes_, capacity_);
  }

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace quorvane

#endif
